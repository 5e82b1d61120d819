/*
 * Turns script files into handlers and aliases made of statement trees, and runs them against a
 * ScriptHost. Control enters by run, for one command line, or by fire, for an event; bodies then
 * pass through execute and executeLine, where evaluate replaces variables, parameters and
 * identifiers before dispatch picks the command. dispatch tries an alias first, then the engine's
 * own commands, and hands what is left to the host. Variables are shared by all scripts, while a
 * Scope carries the event, the parameters and the halt flag of one run.
 */
#include "clientshell/scriptengine.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace packhound::shell {

// A plain command has no body; an if keeps in its body the statements to run when the condition
// holds, which may be further ifs.
struct ScriptEngine::Statement {
    /// The command line, or the condition of an if.
    QString text;
    bool isIf = false;
    std::vector<Statement> body;
};

// Which of match and target is filled depends on the event: text and notice use both, a join only
// the target, the file events only the match, and a quit neither.
struct ScriptEngine::Handler {
    ScriptEvent event = ScriptEvent::Text;
    /// The wildcard text a message or a file name must match.
    QString match;
    /// "*" any window, "#" any channel, "?" private, or a list of channels.
    QString target;
    std::vector<Statement> body;
};

// What one file gave. A file of kind Aliases fills only the aliases, the other kinds only the
// handlers.
struct ScriptEngine::Loaded {
    Kind kind = Kind::Remote;
    QString file;
    std::vector<Handler> handlers;
    std::vector<std::pair<QString, std::vector<Statement>>> aliases;
};

namespace {

// A script that calls itself would otherwise never end.
constexpr int kMaxDepth = 64;
// The longest a line may grow as its words are evaluated. An alias that passes its arguments on
// twice doubles them at each call, which 64 calls deep is more memory than any machine has; no
// command of a client needs more than a few IRC lines.
constexpr qsizetype kMaxEvaluated = 64 * 1024;

} // namespace

// What a word is evaluated against. A called alias gets a Scope with its own parameters but the
// same Run, so a halt inside it also stops whoever called it.
struct ScriptEngine::Scope {
    /// One run of a handler or command line, across the aliases it calls.
    struct Run {
        bool halted = false;
        int depth = 0;
    };

    EventInfo info;
    QStringList params;
    Run* run = nullptr;
};

namespace {

// Runs of spaces and tabs count as one separator, so no token is ever empty and the original
// spacing is lost once words are joined again.
QStringList tokenize(const QString& line) {
    QStringList tokens;
    QString current;
    for (const QChar c : line) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (!current.isEmpty())
                tokens.append(std::exchange(current, QString()));
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

// Matches the whole text without regard to case, and without recursion: on a mismatch it goes back
// to the latest star and lets that take one character more. With "*ab" on "aab", the star first
// takes nothing, "a" matches and "b" fails on the second "a"; the star then takes the first "a"
// and the rest fits.
bool wildcardMatch(QStringView pattern, QStringView text) {
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Once the text is used up, stars left in the pattern match nothing; any other character left
    // means no match.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// Names are compared whole and without regard to case; a wildcard in the list has no effect.
bool channelInList(const QString& list, const QString& channel) {
    const QStringList channels = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::any_of(channels.begin(), channels.end(),
                       [&](const QString& c) { return c.compare(channel, Qt::CaseInsensitive) == 0; });
}

bool targetMatches(const QString& target, const QString& channel) {
    if (target == QLatin1StringView("*"))
        return true;
    if (target == QLatin1StringView("#"))
        return !channel.isEmpty();
    if (target == QLatin1StringView("?"))
        return channel.isEmpty();
    // An empty channel stands for a private message, which no list of channels can match.
    return !channel.isEmpty() && channelInList(target, channel);
}

/// The lines of one section of a script file, without the "nN=" that the client's own files put
/// before each. A file without any section is all one section.
QStringList sectionLines(const QByteArray& content, const QString& section) {
    // Latin-1 gives one character for each byte, so no content can fail to decode.
    QStringList lines = QString::fromLatin1(content).split(QLatin1Char('\n'));
    const auto isHeader = [](const QString& line) {
        const QString t = line.trimmed();
        return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
    };
    // This has to be known before the first line is kept: without a section every line counts,
    // with one the lines above the first header do not.
    const bool sectioned = std::any_of(lines.begin(), lines.end(), isHeader);
    static const QRegularExpression numbered(QStringLiteral("^n\\d+="),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    bool inside = !sectioned;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Headers are looked for before the numbering is removed, so "n3=[x]" is a line of the
        // section and not a header. A section that appears twice yields the lines of both.
        if (isHeader(line)) {
            inside = line.trimmed().compare(QLatin1Char('[') + section + QLatin1Char(']'),
                                            Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inside)
            out.append(line.remove(numbered));
    }
    return out;
}

// parseBlock and parseIf call each other for nested blocks. They share the cursor "at", which
// always stands on the next line not yet read, so a nested block leaves it just past its own end.
std::vector<ScriptEngine::Statement> parseBlock(const QStringList& lines, qsizetype& at);

/// An if line: "if (condition) {", or with one command after the parenthesis.
std::optional<ScriptEngine::Statement> parseIf(const QString& line, const QStringList& lines, qsizetype& at) {
    static const QRegularExpression start(QStringLiteral("^if\\s*\\("),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!start.match(line).hasMatch())
        return std::nullopt;
    const qsizetype open = line.indexOf(QLatin1Char('('));
    // Finds the parenthesis that closes the first one by counting depth. In "if (%x == (y)) {" the
    // condition is "%x == (y)" and the rest is "{". If none closes it, the whole remainder becomes
    // the condition and the body stays empty.
    qsizetype close = open;
    for (int depth = 0; close < line.size(); ++close) {
        if (line[close] == QLatin1Char('('))
            ++depth;
        else if (line[close] == QLatin1Char(')') && --depth == 0)
            break;
    }
    ScriptEngine::Statement statement;
    statement.isIf = true;
    statement.text = line.mid(open + 1, close - open - 1).trimmed();
    const QString rest = line.mid(close + 1).trimmed();
    if (rest == QLatin1StringView("{"))
        statement.body = parseBlock(lines, at);
    else if (!rest.isEmpty())
        statement.body.push_back({rest, false, {}});
    return statement;
}

/// The statements up to the "}" that closes the block, which it consumes.
std::vector<ScriptEngine::Statement> parseBlock(const QStringList& lines, qsizetype& at) {
    std::vector<ScriptEngine::Statement> block;
    // A block that is never closed ends with the lines, and what was read so far is kept.
    while (at < lines.size()) {
        const QString line = lines[at++].trimmed();
        if (line.isEmpty())
            continue;
        if (line == QLatin1StringView("}"))
            return block;
        if (std::optional<ScriptEngine::Statement> condition = parseIf(line, lines, at)) {
            block.push_back(std::move(*condition));
        } else if (line.endsWith(QLatin1Char('{'))) {
            // A construct this client does not know (while, else): skipped whole.
            parseBlock(lines, at);
        } else {
            block.push_back({line, false, {}});
        }
    }
    return block;
}

// "{" means the body follows on the next lines; anything else is itself the only statement. An
// empty command gives a statement that runs nothing, since it has no tokens.
std::vector<ScriptEngine::Statement> parseBody(const QString& command, const QStringList& lines,
                                               qsizetype& at) {
    if (command == QLatin1StringView("{"))
        return parseBlock(lines, at);
    return {{command, false, {}}};
}

// An unknown event gives nothing, which makes load report the line instead of keeping a handler
// that never fires.
std::optional<ScriptEvent> eventNamed(const QString& name) {
    static const QList<std::pair<QLatin1StringView, ScriptEvent>> kEvents = {
        {QLatin1StringView("TEXT"), ScriptEvent::Text},
        {QLatin1StringView("NOTICE"), ScriptEvent::Notice},
        {QLatin1StringView("JOIN"), ScriptEvent::Join},
        {QLatin1StringView("QUIT"), ScriptEvent::Quit},
        {QLatin1StringView("GETFAIL"), ScriptEvent::GetFail},
        {QLatin1StringView("FILERCVD"), ScriptEvent::FileRcvd},
    };
    for (const auto& [text, event] : kEvents) {
        if (name.compare(text, Qt::CaseInsensitive) == 0)
            return event;
    }
    return std::nullopt;
}

/// "on 1:TEXT:match:target:command" and the older "1:ON TEXT:match:target:command".
std::optional<ScriptEngine::Handler> parseHandler(const QString& line, const QStringList& lines,
                                                  qsizetype& at) {
    static const QRegularExpression onPrefix(QStringLiteral("^on\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString header = line;
    header.remove(onPrefix);
    // "on 1:TEXT:*hi*:#:/msg $chan hello" gives the fields "1", "TEXT", "*hi*", "#" and the
    // command. The first field is not looked at. In the older form the second field is "ON TEXT",
    // so the prefix is removed there as well.
    const QStringList fields = header.split(QLatin1Char(':'));
    if (fields.size() < 3)
        return std::nullopt;
    const std::optional<ScriptEvent> event = eventNamed(QString(fields[1]).remove(onPrefix).trimmed());
    if (!event)
        return std::nullopt;
    ScriptEngine::Handler handler;
    handler.event = *event;
    qsizetype next = 2;
    // The fields before the command differ by event, so "next" moves past just those this event
    // has. For a text event the command starts at field 4, for a join at 3, for a quit at 2.
    switch (*event) {
    case ScriptEvent::Text:
    case ScriptEvent::Notice:
        handler.match = fields.value(next++);
        handler.target = fields.value(next++);
        break;
    case ScriptEvent::Join:
        handler.target = fields.value(next++);
        break;
    case ScriptEvent::GetFail:
    case ScriptEvent::FileRcvd:
        handler.match = fields.value(next++);
        break;
    case ScriptEvent::Quit:
        break;
    }
    if (next >= fields.size())
        return std::nullopt;
    // The command may hold colons of its own, which the split took out, so its fields are joined
    // again.
    handler.body = parseBody(fields.mid(next).join(QLatin1Char(':')).trimmed(), lines, at);
    return handler;
}

// Fifteen digits hide the rounding of binary fractions, so 0.1 plus 0.2 is stored as "0.3", and
// whole numbers get no decimals.
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

} // namespace

// The host is kept by reference and must outlive the engine.
ScriptEngine::ScriptEngine(ScriptHost& host) : m_host(host) {}
// Defined here because destroying the loaded files needs the complete type Loaded, which only this
// file has.
ScriptEngine::~ScriptEngine() = default;

// Loading a file again replaces it, and it then stands last in m_loaded. That order counts: events
// go through the files in it, and the first file with an alias of a given name wins. Returns how
// many handlers and aliases were found.
int ScriptEngine::load(Kind kind, const QString& file, const QByteArray& content) {
    unload(kind, file);
    auto loaded = std::make_unique<Loaded>();
    loaded->kind = kind;
    loaded->file = file;
    const QString section = kind == Kind::Remote    ? QStringLiteral("script")
                            : kind == Kind::Aliases ? QStringLiteral("aliases")
                                                    : QStringLiteral("Events");
    const QStringList lines = sectionLines(content, section);
    for (qsizetype at = 0; at < lines.size();) {
        const QString line = lines[at++].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (kind == Kind::Aliases) {
            // "/greet /msg $1 hello" defines "greet" with the rest as its command, and "greet {"
            // opens a block. Leading slashes go because dispatch removes them from the called name
            // too.
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            QString name = line.left(space < 0 ? line.size() : space);
            while (name.startsWith(QLatin1Char('/')))
                name.remove(0, 1);
            const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
            loaded->aliases.emplace_back(name.toLower(), parseBody(rest, lines, at));
        } else if (std::optional<Handler> handler = parseHandler(line, lines, at)) {
            loaded->handlers.push_back(std::move(*handler));
        } else {
            // The block of a line that was not understood is skipped with it; otherwise its
            // commands would be read as top-level lines and reported one by one.
            m_host.note(QStringLiteral("* %1: line not understood: %2").arg(file, line));
            if (line.endsWith(QLatin1Char('{')))
                parseBlock(lines, at);
        }
    }
    const int found = static_cast<int>(loaded->handlers.size() + loaded->aliases.size());
    // A file in which nothing was found is kept as well, so that unload can still find it.
    m_loaded.push_back(std::move(loaded));
    return found;
}

// Remote covers Events too, but not the other way round: unloading or loading a Remote file
// removes an Events file of the same name, while an Events file replaces only its own kind.
// Returns whether anything was removed.
bool ScriptEngine::unload(Kind kind, const QString& file) {
    const auto sameKind = [kind](Kind other) {
        return other == kind || (kind == Kind::Remote && other == Kind::Events);
    };
    const auto before = m_loaded.size();
    std::erase_if(m_loaded, [&](const std::unique_ptr<Loaded>& loaded) {
        return sameKind(loaded->kind) && loaded->file.compare(file, Qt::CaseInsensitive) == 0;
    });
    return m_loaded.size() != before;
}

bool ScriptEngine::hasHandlers() const {
    return std::any_of(m_loaded.begin(), m_loaded.end(),
                       [](const std::unique_ptr<Loaded>& loaded) { return !loaded->handlers.empty(); });
}

// Names are stored in lower case and with their "%", as the set command is given them; an unknown
// one reads as empty.
QString ScriptEngine::variable(const QString& name) const {
    return m_variables.value(name.toLower());
}

// The line itself is neither evaluated nor split at " | ": a "%x" in it reaches the command as
// written. Only the bodies of aliases it calls are evaluated.
void ScriptEngine::run(const QString& line) {
    Scope::Run run;
    Scope scope{{}, {}, &run};
    dispatch(tokenize(line), scope);
}

void ScriptEngine::fire(ScriptEvent event, const EventInfo& info) {
    const bool textual = event == ScriptEvent::Text || event == ScriptEvent::Notice;
    const auto matches = [&](const Handler& handler) {
        if (handler.event != event)
            return false;
        // For the file events info.text is the file name, so the same wildcard match serves
        // messages and files.
        if ((textual || event == ScriptEvent::GetFail || event == ScriptEvent::FileRcvd) &&
            !wildcardMatch(handler.match, info.text))
            return false;
        return !(textual || event == ScriptEvent::Join) || targetMatches(handler.target, info.channel);
    };
    // Copies, so that a handler may load or unload files while the others wait their turn.
    std::vector<std::vector<Statement>> bodies;
    for (const std::unique_ptr<Loaded>& loaded : m_loaded) {
        // As in the client: the first matching handler of each file, and no other of that file.
        const auto first = std::find_if(loaded->handlers.begin(), loaded->handlers.end(), matches);
        if (first != loaded->handlers.end())
            bodies.push_back(first->body);
    }
    for (const std::vector<Statement>& body : bodies) {
        // A new Run for each body: a halt in one file's handler does not keep the other files from
        // handling the event.
        Scope::Run run;
        Scope scope{info, tokenize(info.text), &run};
        execute(body, scope);
    }
}

void ScriptEngine::execute(const std::vector<Statement>& block, Scope& scope) {
    for (const Statement& statement : block) {
        if (scope.run->halted)
            return;
        // Evaluating a condition can halt the run, as when it reads a "$$1" that is missing, so
        // the flag is checked again before the body runs.
        if (!statement.isIf)
            executeLine(statement.text, scope);
        else if (condition(statement.text, scope) && !scope.run->halted)
            execute(statement.body, scope);
    }
}

void ScriptEngine::executeLine(const QString& line, Scope& scope) {
    // The line is split before evaluation, so a " | " that comes from a variable or a message
    // stays text and starts no new command. Each part is evaluated only when its turn comes: in
    // "/set %a 1 | /msg x %a" the second part sees the new value.
    for (const QString& part : line.split(QStringLiteral(" | "))) {
        const QStringList tokens = tokenize(part);
        if (tokens.isEmpty())
            continue;
        // These commands name variables in their arguments rather than read them.
        const QString name = tokens[0].toLower();
        // The set, inc and dec commands protect only their first argument, so "/inc %n %step"
        // changes %n by the value of %step. An unset protects every argument.
        qsizetype protectedArgs = 0;
        if (name == QLatin1StringView("/set") || name == QLatin1StringView("/inc") ||
            name == QLatin1StringView("/dec") || name == QLatin1StringView("set") ||
            name == QLatin1StringView("inc") || name == QLatin1StringView("dec"))
            protectedArgs = 1;
        else if (name == QLatin1StringView("/unset") || name == QLatin1StringView("unset"))
            protectedArgs = tokens.size();
        const QStringList words = evaluate(tokens, scope, protectedArgs);
        // Evaluation halts on a missing "$$" parameter or an overlong line; the words are then
        // incomplete and must not be dispatched.
        if (scope.run->halted)
            return;
        dispatch(words, scope);
        if (scope.run->halted)
            return;
    }
}

void ScriptEngine::dispatch(QStringList words, Scope& scope) {
    if (words.isEmpty())
        return;
    QString name = words.takeFirst();
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty())
        return;
    // Aliases come first, so a script may replace even a command such as set. Both calls return
    // true once they have dealt with the name, and then the host does not see it.
    if (callAlias(name, words, scope) || scriptCommand(name.toLower(), words, scope))
        return;
    m_host.clientCommand(name.toLower(), words);
}

bool ScriptEngine::callAlias(const QString& name, const QStringList& args, Scope& scope) {
    // A copy, since a command in the body may unload the very file that holds it.
    std::optional<std::vector<Statement>> body;
    for (const std::unique_ptr<Loaded>& loaded : m_loaded) {
        for (const auto& [alias, statements] : loaded->aliases) {
            if (!body && alias.compare(name, Qt::CaseInsensitive) == 0)
                body = statements;
        }
    }
    if (!body)
        return false;
    // The depth counts nested calls, not calls in all: 64 may be open at once, and the next one
    // halts the whole run. True is returned so that the name is not sent on as a client command.
    if (scope.run->depth >= kMaxDepth) {
        m_host.note(QStringLiteral("* /%1: aliases call each other too deeply").arg(name));
        scope.run->halted = true;
        return true;
    }
    ++scope.run->depth;
    // An alias sees its own arguments, and the event that led to it.
    Scope inner{scope.info, args, scope.run};
    execute(*body, inner);
    --scope.run->depth;
    return true;
}

// Expects the name in lower case. A known command with wrong arguments still returns true, so that
// it never reaches the host as a client command.
bool ScriptEngine::scriptCommand(const QString& name, const QStringList& args, Scope& scope) {
    static const QRegularExpression timerName(QStringLiteral("^timer\\w*$"));
    if (name == QLatin1StringView("set")) {
        if (!args.isEmpty())
            m_variables.insert(args[0].toLower(), args.mid(1).join(QLatin1Char(' ')));
    } else if (name == QLatin1StringView("unset")) {
        for (const QString& variableName : args)
            m_variables.remove(variableName.toLower());
    } else if (name == QLatin1StringView("inc") || name == QLatin1StringView("dec")) {
        if (args.isEmpty())
            return true;
        // A variable that is unset or holds no number counts as 0, so the first "/inc %n" gives 1.
        // The step is 1 unless given.
        const double step = args.size() > 1 ? args[1].toDouble() : 1.0;
        const double value = m_variables.value(args[0].toLower()).toDouble();
        m_variables.insert(args[0].toLower(),
                           numberText(name == QLatin1StringView("inc") ? value + step : value - step));
    } else if (timerName.match(name).hasMatch()) {
        QStringList rest = args;
        bool milliseconds = false;
        // takeFirst stands before the "||" so that it runs on every round; the other way round,
        // the options after a "-m" would never be taken off and the loop would not end.
        while (!rest.isEmpty() && rest[0].startsWith(QLatin1Char('-')))
            milliseconds = rest.takeFirst().contains(QLatin1Char('m')) || milliseconds;
        bool repsOk = false, delayOk = false;
        const int repetitions = rest.value(0).toInt(&repsOk);
        const double delay = rest.value(1).toDouble(&delayOk);
        if (!repsOk || !delayOk || rest.size() < 3) {
            m_host.note(QStringLiteral("* /timer: not understood: %1").arg(args.join(QLatin1Char(' '))));
            return true;
        }
        // "/timer -m 1 500 /msg x hi" starts one repetition after 0.5 seconds. In a script the
        // command's words were evaluated before they came here, so it keeps the values from when
        // the timer was set.
        m_host.startTimer(repetitions, milliseconds ? delay / 1000.0 : delay,
                          rest.mid(2).join(QLatin1Char(' ')));
    } else if (name == QLatin1StringView("dde")) {
        if (!args.isEmpty() && args[0].startsWith(QLatin1Char('-'))) {
            m_host.note(QStringLiteral("* /dde %1: only pokes are supported").arg(args[0]));
        } else if (args.size() < 3) {
            m_host.note(QStringLiteral("* /dde: insufficient parameters"));
        } else {
            m_host.dde(args[0], args[1], args[2], args.mid(3).join(QLatin1Char(' ')));
        }
    } else if (name == QLatin1StringView("halt") || name == QLatin1StringView("return")) {
        // Both end the whole run, the calling aliases included, since all of them share one Run.
        scope.run->halted = true;
    } else {
        return false;
    }
    return true;
}

// Works in two passes: the first turns tokens into pieces and notes each "$+", the second joins
// the pieces on either side of one. With the nick Bob, "/msg $nick $+ : hi" becomes "/msg", "Bob:"
// and "hi".
QStringList ScriptEngine::evaluate(const QStringList& tokens, Scope& scope, qsizetype protectedArgs) {
    qsizetype at = 0;
    struct Piece {
        QString text;
        bool glue = false;
    };
    QList<Piece> pieces;
    // Counts words as they will be after gluing: the command is 0 and its first argument 1. A
    // token behind a "$+" continues the same word, so protection covers all parts of a glued name.
    qsizetype argument = -1;
    while (at < tokens.size()) {
        const QString& token = tokens[at++];
        if (token == QLatin1StringView("$+")) {
            pieces.append({{}, true});
            continue;
        }
        if (pieces.isEmpty() || !pieces.last().glue)
            ++argument;
        if (token == QLatin1StringView("["))
            pieces.append({evaluateGroup(tokens, at, scope), false});
        else if (token == QLatin1StringView("]"))
            continue; // a stray closing bracket
        else if (argument >= 1 && argument <= protectedArgs && token.startsWith(QLatin1Char('%')))
            pieces.append({token, false});
        else
            pieces.append({evaluateWord(token, scope), false});
    }
    QStringList words;
    bool glue = false;
    for (const Piece& piece : std::as_const(pieces)) {
        if (piece.glue) {
            glue = true;
            continue;
        }
        if (glue && !words.isEmpty())
            words.last() += piece.text;
        else
            words.append(piece.text);
        glue = false;
    }
    // Empty words go only after gluing. In "Bob $null $+ x" the empty piece must first take the
    // "x"; dropped earlier, it would leave "Bobx". An unset variable thus leaves no empty
    // argument, and the later ones move up.
    words.removeAll(QString());
    qsizetype length = 0;
    for (const QString& word : std::as_const(words))
        length += word.size() + 1;
    if (length > kMaxEvaluated) {
        // A group inside a line is evaluated by this method too; the check keeps the outer line
        // from reporting the same overflow again.
        if (!scope.run->halted)
            m_host.note(QStringLiteral("* a line grew beyond %1 characters and was not run").arg(kMaxEvaluated));
        scope.run->halted = true;
        return {};
    }
    return words;
}

// Entered with "at" just behind the opening bracket and left with it just behind the closing one.
// A group that is never closed takes all the remaining tokens. The result is a single piece for
// the caller, even when it holds spaces.
QString ScriptEngine::evaluateGroup(const QStringList& tokens, qsizetype& at, Scope& scope) {
    // The group's tokens up to its own closing bracket, nested groups included.
    const qsizetype begin = at;
    for (int depth = 1; at < tokens.size(); ++at) {
        if (tokens[at] == QLatin1StringView("["))
            ++depth;
        else if (tokens[at] == QLatin1StringView("]") && --depth == 0)
            break;
    }
    const QStringList inner = tokens.mid(begin, at - begin);
    if (at < tokens.size())
        ++at;
    // What the group yields is evaluated once more: "[ % $+ [ $nick ] $+ _ttl ]" glues the name
    // of a variable and then reads it.
    QStringList words = evaluate(inner, scope, 0);
    // With the nick Bob, the example above first yields "%Bob_ttl", and this pass replaces it by
    // the value of that variable.
    for (QString& word : words)
        word = evaluateWord(word, scope);
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

QString ScriptEngine::evaluateWord(const QString& word, Scope& scope) {
    // A lone "%" stays as it is, which is what lets a name be glued onto it. The value is returned
    // without being evaluated itself.
    if (word.size() > 1 && word.startsWith(QLatin1Char('%')))
        return m_variables.value(word.toLower());
    if (word.size() < 2 || !word.startsWith(QLatin1Char('$')))
        return word;
    static const QRegularExpression parameter(QStringLiteral("^\\$(\\$?)(\\d+)(-(\\d*))?$"));
    if (const QRegularExpressionMatch m = parameter.match(word); m.hasMatch()) {
        const qsizetype first = m.captured(2).toInt();
        if (first == 0)
            return QString::number(scope.params.size());
        // "$2" reads one parameter, "$2-3" a range and "$2-" all from the second on. "$0" was
        // answered above with their number.
        const qsizetype last = m.captured(3).isEmpty()   ? first
                               : m.captured(4).isEmpty() ? scope.params.size()
                                                         : m.captured(4).toInt();
        // A backward range must be caught here: for "$3-1" the length would be -1, which mid takes
        // as everything up to the end.
        const QString value =
            last < first ? QString() : scope.params.mid(first - 1, last - first + 1).join(QLatin1Char(' '));
        // $$N: the command is not run without its parameter.
        if (value.isEmpty() && !m.captured(1).isEmpty())
            scope.run->halted = true;
        return value;
    }
    const QString identifier = word.toLower();
    if (identifier == QLatin1StringView("$nick"))
        return scope.info.nick;
    if (identifier == QLatin1StringView("$chan"))
        return scope.info.channel;
    if (identifier == QLatin1StringView("$me"))
        return m_host.me();
    if (identifier == QLatin1StringView("$parms"))
        return scope.params.join(QLatin1Char(' '));
    if (identifier == QLatin1StringView("$filename"))
        return scope.info.text;
    // $null, and identifiers this client does not know, are empty.
    return {};
}

bool ScriptEngine::condition(const QString& text, Scope& scope) {
    static const QStringList kOperators = {QStringLiteral("=="), QStringLiteral("==="), QStringLiteral("!="),
                                           QStringLiteral("<"),  QStringLiteral(">"),   QStringLiteral("<="),
                                           QStringLiteral(">=")};
    const QStringList tokens = tokenize(text);
    qsizetype op = -1;
    // Takes the first operator outside brackets, and only one that stands alone between spaces. It
    // is looked for before evaluation, so a "==" inside a value is never taken for the operator.
    for (qsizetype i = 0, depth = 0; i < tokens.size() && op < 0; ++i) {
        if (tokens[i] == QLatin1StringView("["))
            ++depth;
        else if (tokens[i] == QLatin1StringView("]"))
            --depth;
        else if (depth == 0 && kOperators.contains(tokens[i]))
            op = i;
    }
    if (op < 0) {
        const QString value = evaluate(tokens, scope, 0).join(QLatin1Char(' '));
        return !value.isEmpty() && value != QLatin1StringView("0") &&
               value.compare(QLatin1StringView("$false"), Qt::CaseInsensitive) != 0;
    }
    // A side with no value becomes empty text, so "$1 == $null" holds when there is no first
    // parameter.
    const QString left = evaluate(tokens.mid(0, op), scope, 0).join(QLatin1Char(' '));
    const QString right = evaluate(tokens.mid(op + 1), scope, 0).join(QLatin1Char(' '));
    const QString& name = tokens[op];
    if (name == QLatin1StringView("==="))
        return left == right;
    bool leftNumber = false, rightNumber = false;
    const double l = left.toDouble(&leftNumber);
    const double r = right.toDouble(&rightNumber);
    // Two numbers are compared as numbers, all else as text without regard to case. So 10 is
    // greater than 9, though as text it would come first, and "1.0 == 1" holds while "1.0 === 1"
    // does not.
    const int order = leftNumber && rightNumber ? (l < r   ? -1
                                                   : l > r ? 1
                                                           : 0)
                                                : left.compare(right, Qt::CaseInsensitive);
    if (name == QLatin1StringView("=="))
        return order == 0;
    if (name == QLatin1StringView("!="))
        return order != 0;
    if (name == QLatin1StringView("<"))
        return order < 0;
    if (name == QLatin1StringView(">"))
        return order > 0;
    if (name == QLatin1StringView("<="))
        return order <= 0;
    return order >= 0;
}

} // namespace packhound::shell
