"""What every Python bridge between Packhound and an IRC client shares.

Packhound drives the user's IRC client over a DDE link carried on the D-Bus session bus. A bridge
is a script the client loads; it publishes the client's DDE service, answers Packhound's
questions, runs the few commands Packhound sends, keeps the nagging that Packhound's own script
would do, and pokes the client's events to Packhound's service "PakHnd". This module holds all of
that except the bus and the client, so that it is the same in every client:

    core = Bridge(client, poke, name="WeeChat", version="3.8")

``client`` is the bridge's own object with these methods (names and channels are ``str``):

    is_connected() -> bool                 connected to an IRC server
    channels() -> list[str]                the channels the client is on
    users(channel) -> list[str] | None     "@nick", "+nick" or "nick"; None when not on it
    config_dir() -> str                    the client's own configuration folder
    send_message(target, text)             PRIVMSG
    send_ctcp(target, command, argument)   CTCP request (command already in upper case)
    join(channel, key)                     key may be ""
    part(channel, reason)                  reason may be ""
    set_title(text)                        control bytes come escaped; "" clears it
    call_later(seconds, callback) -> handle  one-shot timer on the client's loop
    cancel_timer(handle)
    log(text)                              a line for the user, in the client's buffer or log

``poke(topic, item, data, done)`` sends one Poke to Packhound's service (bus name
``bus_name(PACKHOUND_SERVICE)``, object ``OBJECT_PATH``, the interface of packhound_interface,
format ``FORMAT_TEXT``) with ``item`` a ``str`` and ``data`` bytes ending with a NUL, without blocking,
and later calls ``done(result)`` once with one of ``ACK``, ``BUSY``, ``TIMEOUT`` or ``FAILED``.
A Connect answered with the busy error counts as ``BUSY``; no owner of the name is ``FAILED``.

The bus side calls, after refusing senders that run under another user id, the handler named
after each method of the bus interface:

    core.on_connect(topic) -> bool
    core.on_poke(topic, item, format, data: bytes) -> int flags
    core.on_request(topic, item, format) -> (found: bool, data: bytes)
    core.on_execute(topic, data) -> int flags

and the client side, for what the client sees (messages and notices from others only):

    core.on_text(nick, text)               a message or notice; CTCPs are ignored here
    core.on_join(nick, channel)            someone else joined
    core.on_quit(nick)
    core.on_transfer_ended(nick, ok)       a file get from nick finished or failed
    core.take_offer(nick) -> bool          may a DCC offer from nick be accepted now? (uses it up)
    core.offer_nicks() -> set[str]         nicks that may send a file now, as first asked

Names the bus carries (topics, items) are Latin-1 bytes decoded to ``str``; ``service`` is the name
this bridge publishes, by default "mIRC", which is Packhound's own default.
"""

import os
import time

DEFAULT_SERVICE = "mIRC"
PACKHOUND_SERVICE = "PakHnd"
BUS_NAME_PREFIX = "io.packhound.dde."
OBJECT_PATH = "/dde"
BUSY_ERROR = "io.packhound.dde.Error.Busy"
ACCESS_DENIED_ERROR = "org.freedesktop.DBus.Error.AccessDenied"
BRIDGE_VERSION = "1.0"

FORMAT_TEXT = 1
ACK = 0x8000
BUSY = 0x4000
NOT_PROCESSED = 0
TIMEOUT = "timeout"
FAILED = "failed"

TOPICS = ("COMMAND", "CONNECTED", "USERS", "CHANNELS", "VERSION", "INIFILE")
SCRIPT_NAME = "PakHnd.ini"
INI_FOLDER = "packhound"
INI_NAME = "packhound.ini"

# Packhound waits at most this long for a poke; the bus transport uses it as the call's time-out.
POKE_TIMEOUT_SECONDS = 5.0
RETRY_SECONDS = 0.04
# Packhound is busy only while it waits on the client, or while it starts; longer than this and
# the event is not going to be taken.
GIVE_UP_SECONDS = 10.0

_MAX_BUS_NAME = 255
_HEX = "0123456789abcdef"


def bus_name(service):
    """The bus name that stands for a DDE service name, or "" when it cannot have one."""
    raw = to_latin1(service)
    if not raw:
        return ""
    name = BUS_NAME_PREFIX
    for i, byte in enumerate(raw):
        # DDE names compare without regard to case; only ASCII letters fold, as in every peer.
        if 0x41 <= byte <= 0x5A:
            byte += 0x20
        if 0x61 <= byte <= 0x7A or (0x30 <= byte <= 0x39 and i > 0):
            name += chr(byte)
        else:
            name += "_" + _HEX[byte >> 4] + _HEX[byte & 0xF]
    return name if len(name) <= _MAX_BUS_NAME else ""


def to_latin1(text):
    """Text as the Latin-1 bytes Packhound reads; what Latin-1 cannot hold becomes "?"."""
    if isinstance(text, bytes):
        return text
    return text.encode("latin-1", errors="replace")


def bus_text(text):
    """A name for the bus: its Latin-1 bytes, one character each."""
    return to_latin1(text).decode("latin-1")


def cf_text(text):
    """Event text in the DDE text format and a closing NUL: Latin-1 where Latin-1 holds it and its
    bytes are no valid UTF-8, as a server's Latin-1 bytes were, and UTF-8 otherwise, as the client
    decoded it; no character becomes "?"."""
    if isinstance(text, bytes):
        return text + b"\0"
    try:
        raw = text.encode("latin-1")
        raw.decode("utf-8")
    except UnicodeEncodeError:
        raw = text.encode("utf-8", errors="surrogateescape") if _escapes_only(text) else \
            text.encode("utf-8", errors="replace")
    except UnicodeDecodeError:
        pass
    else:
        raw = text.encode("utf-8")
    return raw + b"\0"


def _escapes_only(text):
    """Whether every surrogate in the text stands for a byte that was not UTF-8 (surrogateescape)."""
    return all(not 0xD800 <= ord(c) <= 0xDFFF or 0xDC80 <= ord(c) <= 0xDCFF for c in text)


def from_cf_text(data):
    """The text of DDE text data: the bytes up to the first NUL, or all of them."""
    data = bytes(data)
    end = data.find(b"\0")
    return data if end < 0 else data[:end]


def irc_lower(nick):
    """IRC's own case folding (rfc1459), so that nag state and asked nicks match as servers do."""
    return nick.lower().translate(_RFC1459)


_RFC1459 = str.maketrans("[]\\~", "{}|^")


def visible(text):
    """Text from others as a line may show it: control characters (C0, DEL, C1) as \\xNN, so
    that nothing in it can steer the terminal or the client's display."""
    return "".join(c if 0x20 <= ord(c) < 0x7f or ord(c) > 0x9f else "\\x%02x" % ord(c)
                   for c in text)


def script_words(text):
    """The words of a message as the client-side script passes them on: single spaces between."""
    return " ".join(word for word in text.split(" ") if word)


# --- Commands -------------------------------------------------------------------------------------


class Command:
    """A command line Packhound may run: its lower-case name and its parsed arguments."""

    def __init__(self, name, **args):
        self.name = name
        self.args = args

    def __eq__(self, other):
        return isinstance(other, Command) and (self.name, self.args) == (other.name, other.args)

    def __repr__(self):
        return "Command(%r, %r)" % (self.name, self.args)


class Refusal:
    """A command line that is not run, and why."""

    def __init__(self, reason):
        self.reason = reason

    def __eq__(self, other):
        return isinstance(other, Refusal) and self.reason == other.reason

    def __repr__(self):
        return "Refusal(%r)" % self.reason


ALLOWED_COMMANDS = ("join", "part", "msg", "ctcp", "pknag", "pkrenag", "nag", "stopnag", "load",
                    "unload", "titlebar")

# An IRC line ends at 512 bytes; nothing Packhound sends comes near it.
MAX_LINE_BYTES = 512
# What a CTCP may ask of a bot: the XDCC requests, never a DCC of its own.
XDCC_REQUESTS = ("list", "send", "get", "info", "remove", "search", "cancel")
# Packhound nags with 1 to 250 retries, a minute or more apart; the longest delay is what a
# client's timer of signed 32-bit milliseconds holds.
NAG_RETRIES = (1, 250)
NAG_DELAY_SECONDS = (60, 2147483)

_CHANNEL_STARTS = "#&+!"
# The network's services keep the user's account, channels and memos; no bot is one, and a line
# to one could change a password or drop a channel.
_SERVICES = ("nickserv", "chanserv", "memoserv", "operserv", "hostserv", "botserv", "helpserv",
             "statserv", "saslserv", "authserv", "global", "q", "x")


def _is_target(word):
    # One nick or channel: a leading "-" would be an option of the client's own command, a comma
    # would reach several targets, "*" means the current buffer to some clients (and starts the
    # bouncer's own "*status"). C1 controls and the no-break space would hide what the name is.
    return bool(word) and word[0] not in "-*:" and "," not in word and all(
        0x20 < ord(c) < 0x7f or ord(c) > 0xa0 for c in word)


def _is_channel(word):
    return _is_target(word) and word[0] in _CHANNEL_STARTS


def _is_recipient(word):
    """A channel, or a nick that is not one of the network's services."""
    if not _is_target(word):
        return False
    if word[0] in _CHANNEL_STARTS:
        return True
    # "nick@server" reaches a service by its server's name.
    name = irc_lower(word)
    return name not in _SERVICES and not name.endswith("serv") and not any(c in word for c in "@%!")


def _is_whole_number(word):
    return word.isdigit() or (word[:1] == "-" and word[1:].isdigit())


def parse_command(data):
    """Read one poked command line (bytes, NUL-terminated or not) into a Command or a Refusal."""
    raw = bytes(data)
    if raw.endswith(b"\0"):
        raw = raw[:-1]
    if any(c in raw for c in b"\r\n\0"):
        return Refusal("the line holds a line break or a NUL")
    if len(raw) > MAX_LINE_BYTES:
        return Refusal("the line is longer than %d bytes" % MAX_LINE_BYTES)
    line = raw.decode("latin-1")
    words = [w for w in line.split(" ") if w]
    if not words or not words[0].startswith("/"):
        return Refusal("not a command")
    name = words[0][1:].lower()
    args = words[1:]
    rest = line.split(words[0], 1)[1].lstrip(" ")
    if name not in ALLOWED_COMMANDS:
        return Refusal("/%s is not a command Packhound may run" % words[0][1:])
    return _PARSERS[name](args, rest)


def _text_after(rest, count):
    # The text after the first count words, as the line holds it apart from its leading spaces.
    for _ in range(count):
        rest = rest.lstrip(" ")
        space = rest.find(" ")
        rest = "" if space < 0 else rest[space + 1:]
    return rest.lstrip(" ")


def _parse_join(args, rest):
    if not args:
        return Refusal("/join needs a channel")
    channels = [c for c in args[0].split(",") if c]
    if not channels or not all(_is_channel(c) for c in channels):
        return Refusal("/join takes channel names only")
    key = args[1] if len(args) > 1 else ""
    return Command("join", channels=channels, key=key)


def _parse_part(args, rest):
    if not args:
        return Refusal("/part needs a channel")
    channels = [c for c in args[0].split(",") if c]
    if not channels or not all(_is_channel(c) for c in channels):
        return Refusal("/part takes channel names only")
    return Command("part", channels=channels, reason=_text_after(rest, 1))


def _parse_msg(args, rest):
    if len(args) < 2 or not _is_recipient(args[0]):
        return Refusal("/msg needs a nick or channel, not a service, and a text")
    text = _text_after(rest, 1)
    # A message that holds \x01 is a CTCP, which goes by /ctcp and its rules.
    if "\x01" in text:
        return Refusal("/msg takes plain text only")
    return Command("msg", target=args[0], text=text)


def _parse_ctcp(args, rest):
    if len(args) < 2 or not _is_recipient(args[0]):
        return Refusal("/ctcp needs a nick or channel, not a service, and a request")
    command = args[1].upper()
    argument = _text_after(rest, 2)
    request = argument.split(" ", 1)[0].lower()
    if command != "XDCC" or request not in XDCC_REQUESTS or "\x01" in argument:
        return Refusal("/ctcp takes only XDCC %s" % "|".join(r.upper() for r in XDCC_REQUESTS))
    return Command("ctcp", target=args[0], command=command, argument=argument)


def _parse_pknag(args, rest):
    if len(args) < 4 or not _is_recipient(args[0]) or not all(_is_whole_number(a) for a in args[2:4]):
        return Refusal("/pknag needs a bot, a pack, a number of retries and a delay")
    ttl, delay = int(args[2]), int(args[3])
    if not NAG_RETRIES[0] <= ttl <= NAG_RETRIES[1] or \
            not NAG_DELAY_SECONDS[0] <= delay <= NAG_DELAY_SECONDS[1]:
        return Refusal("/pknag takes %d to %d retries and a delay of %d to %d seconds" % (
            NAG_RETRIES + NAG_DELAY_SECONDS))
    return Command("pknag", bot=args[0], pack=args[1], ttl=ttl, delay=delay)


def _parse_pkrenag(args, rest):
    if len(args) < 2 or not _is_recipient(args[0]):
        return Refusal("/pkrenag needs a bot and a pack")
    return Command("pkrenag", bot=args[0], pack=args[1])


def _parse_nag(args, rest):
    if len(args) < 2 or not _is_recipient(args[0]):
        return Refusal("/nag needs a bot and a pack")
    return Command("pknag", bot=args[0], pack=args[1], ttl=20, delay=180)


def _parse_stopnag(args, rest):
    if not args or not _is_recipient(args[0]):
        return Refusal("/stopnag needs a bot")
    return Command("stopnag", bot=args[0])


def _parse_load(name):
    def parse(args, rest):
        files = [a for a in args if not a.startswith("-")]
        file = " ".join(files).strip('"')
        # Packhound loads only the script it wrote; this bridge has that script built in.
        if os.path.basename(file.replace("\\", "/")).lower() != SCRIPT_NAME.lower():
            return Refusal("/%s takes only %s" % (name, SCRIPT_NAME))
        return Command(name, file=file)
    return parse


def _parse_titlebar(args, rest):
    return Command("titlebar", text=rest)


_PARSERS = {
    "join": _parse_join, "part": _parse_part, "msg": _parse_msg, "ctcp": _parse_ctcp,
    "pknag": _parse_pknag, "pkrenag": _parse_pkrenag, "nag": _parse_nag,
    "stopnag": _parse_stopnag, "load": _parse_load("load"), "unload": _parse_load("unload"),
    "titlebar": _parse_titlebar,
}


def is_pack_request(text):
    """Whether a message or CTCP asks a bot for a file ("xdcc send ..." or "xdcc get ...")."""
    words = text.lower().split()
    return len(words) >= 2 and words[0] == "xdcc" and words[1] in ("send", "get")


# --- Nagging --------------------------------------------------------------------------------------


class NagState:
    def __init__(self, pack=None, ttl=None, delay=None):
        self.pack = pack
        self.ttl = ttl
        self.delay = delay


class NagBook:
    """Per-bot nag state, kept as the client-side script keeps its three variables.

    Each step returns what the bridge must do: ("request", bot, pack) sends "xdcc send" now,
    ("later", seconds, bot, pack) sends it after a delay, ("poke", event, bot) tells Packhound.
    """

    def __init__(self):
        self._bots = {}

    def state(self, bot):
        return self._bots.get(irc_lower(bot))

    def start(self, bot, pack, ttl, delay):
        # Without retries there is nothing to repeat: the plain request, and no nag left behind,
        # not even one started earlier for the bot.
        if ttl > 0:
            self._bots[irc_lower(bot)] = NagState(pack, ttl, delay)
        else:
            self._bots.pop(irc_lower(bot), None)
        return [("request", bot, pack)]

    def stop(self, bot):
        # The script sets the bot's retries to 1 whether or not it is nagged: its next refusal
        # is answered one last time and ends with NAGTTL.
        self._bots.setdefault(irc_lower(bot), NagState()).ttl = 1
        return []

    def heard(self, nick, text):
        """A message or notice from nick. Real bots refuse by notice, so both count."""
        state = self._bots.get(irc_lower(nick))
        if state is None or state.ttl is None or "try again" not in text.lower():
            return []
        actions = []
        if state.pack is not None:
            actions.append(("later", max(state.delay or 0, 0), nick, state.pack))
        state.ttl -= 1
        if state.ttl <= 0:
            state.ttl = None
            actions.append(("poke", "NAGTTL", nick))
        if state.pack is None and state.ttl is None:
            del self._bots[irc_lower(nick)]
        return actions

    def ended(self, nick, ok):
        self._bots.pop(irc_lower(nick), None)
        return [("poke", "FILEDONE" if ok else "FILEFAIL", nick)]


# --- DCC offers -----------------------------------------------------------------------------------


class OfferLedger:
    """Which nicks may send a file: one offer for each pack asked of them, none otherwise."""

    def __init__(self):
        self._grants = {}
        self._names = {}

    def grant(self, nick):
        key = irc_lower(nick)
        self._grants[key] = self._grants.get(key, 0) + 1
        self._names.setdefault(key, nick)

    def take(self, nick):
        key = irc_lower(nick)
        left = self._grants.get(key, 0)
        if left <= 0:
            return False
        if left == 1:
            del self._grants[key]
            del self._names[key]
        else:
            self._grants[key] = left - 1
        return True

    def pending(self, nick):
        return self._grants.get(irc_lower(nick), 0)

    def nicks(self):
        return set(self._names.values())


# --- Events to Packhound --------------------------------------------------------------------------


class EventQueue:
    """Pokes events to Packhound one at a time, in order.

    A poke answered busy or lost to a time-out is tried again every RETRY_SECONDS, and the
    events behind it wait, until GIVE_UP_SECONDS have passed since its first try.
    """

    def __init__(self, poke, call_later, log, clock=time.monotonic, retry=RETRY_SECONDS,
                 give_up=GIVE_UP_SECONDS):
        self._poke = poke
        self._call_later = call_later
        self._log = log
        self._clock = clock
        self._retry = retry
        self._give_up = give_up
        self._queue = []
        self._in_flight = False
        self._waiting = False
        self._first_try = None
        self._absent = False

    def __len__(self):
        return len(self._queue)

    def post(self, topic, item, text):
        self._queue.append((topic, bus_text(item), cf_text(text)))
        if not self._in_flight and not self._waiting:
            self._send()

    def _send(self):
        if not self._queue:
            return
        if self._first_try is None:
            self._first_try = self._clock()
        self._in_flight = True
        topic, item, data = self._queue[0]
        self._poke(topic, item, data, self._done)

    def _done(self, result):
        self._in_flight = False
        topic, item, data = self._queue[0]
        if result in (BUSY, TIMEOUT) and self._clock() - self._first_try < self._give_up:
            self._waiting = True
            self._call_later(self._retry, self._retry_now)
            return
        if result == FAILED:
            # Without Packhound every event would fail: say so once, not for every message.
            if not self._absent:
                self._log("%s is not there: events are dropped until it comes back" %
                          PACKHOUND_SERVICE)
            self._absent = True
        elif result != ACK:
            self._log("%s %s not taken by %s (%s)" % (
                topic, item, PACKHOUND_SERVICE, _result_name(result)))
        if result == ACK:
            self._absent = False
        self._queue.pop(0)
        self._first_try = None
        self._send()

    def _retry_now(self):
        self._waiting = False
        self._send()


def _result_name(result):
    return {BUSY: "busy", NOT_PROCESSED: "not processed", TIMEOUT: "no answer",
            FAILED: "not there"}.get(result, str(result))


# --- The bridge -----------------------------------------------------------------------------------


class Bridge:
    """The client, as Packhound sees it. See the module's description for what plugs in."""

    def __init__(self, client, poke, name, version, service=DEFAULT_SERVICE):
        self.client = client
        self.service = service
        self.name = name
        self.version = version
        self.loaded = False
        self.nags = NagBook()
        self.offers = OfferLedger()
        self.events = EventQueue(poke, client.call_later, client.log)
        self._timers = {}

    # Bus side

    def on_connect(self, topic):
        return topic.upper() in TOPICS

    def on_poke(self, topic, item, fmt, data):
        if topic.upper() != "COMMAND":
            return NOT_PROCESSED
        return self.run(data)

    def on_request(self, topic, item, fmt):
        answer = self.answer(topic.upper(), item)
        if answer is None:
            return False, b""
        return True, answer + b"\0"

    def on_execute(self, topic, data):
        return NOT_PROCESSED

    def answer(self, topic, item):
        """The text that answers a request, as bytes without the NUL; None for unknown topics."""
        client = self.client
        if topic == "CONNECTED":
            return b"connected" if client.is_connected() else b"not connected"
        if topic == "CHANNELS":
            return to_latin1(" ".join(client.channels()))
        if topic == "USERS":
            return to_latin1(" ".join(client.users(item) or []))
        if topic == "VERSION":
            # Packhound picks the script with aliases for anything that reads as mIRC above 4.72.
            return to_latin1("mIRC v6.03 compatible: %s %s, Packhound bridge %s" % (
                self.name, self.version, BRIDGE_VERSION))
        if topic == "INIFILE":
            return os.fsencode(self.ini_file())
        return None

    def ini_file(self):
        """Where Packhound writes its script: a folder of ours in the client's configuration."""
        folder = os.path.join(self.client.config_dir(), INI_FOLDER)
        try:
            os.makedirs(folder, mode=0o700, exist_ok=True)
        except OSError as error:
            self.client.log("cannot create %s: %s" % (folder, error.strerror))
        return os.path.join(folder, INI_NAME)

    def run(self, data):
        """Run one poked command line; answers the poke's flags."""
        command = parse_command(data)
        if isinstance(command, Refusal):
            shown = from_cf_text(data).decode("latin-1")
            self.client.log("refused %r from Packhound: %s" % (shown, command.reason))
            return NOT_PROCESSED
        getattr(self, "_run_" + command.name)(**command.args)
        return ACK

    def _run_join(self, channels, key):
        for channel in channels:
            self.client.join(channel, key)

    def _run_part(self, channels, reason):
        for channel in channels:
            self.client.part(channel, reason)

    def _run_msg(self, target, text):
        if is_pack_request(text):
            self.offers.grant(target)
        self.client.send_message(target, text)

    def _run_ctcp(self, target, command, argument):
        if is_pack_request(command + " " + argument):
            self.offers.grant(target)
        self.client.send_ctcp(target, command, argument)

    def _run_pknag(self, bot, pack, ttl, delay):
        self._act(self.nags.start(bot, pack, ttl, delay))

    def _run_pkrenag(self, bot, pack):
        self._request(bot, pack)

    def _run_stopnag(self, bot):
        self._act(self.nags.stop(bot))

    def _run_load(self, file):
        self.loaded = True
        self.client.log("Packhound's script is loaded: events go to Packhound")

    def _run_unload(self, file):
        self.loaded = False
        self.client.log("Packhound's script is unloaded: events no longer go to Packhound")

    def _run_titlebar(self, text):
        # No client here has a title bar for Packhound: the text only ever shows as a line.
        self.client.set_title(visible(text))

    def _request(self, bot, pack):
        self._run_msg(bot, "xdcc send " + pack)

    def _act(self, actions):
        for action in actions:
            if action[0] == "request":
                self._request(action[1], action[2])
            elif action[0] == "later":
                self._later(*action[1:])
            elif action[0] == "poke":
                self.events.post(action[1], action[2], "")

    def _later(self, seconds, bot, pack):
        key = irc_lower(bot)

        def fire():
            self._timers.get(key, set()).discard(handle)
            self.client.log("asking %s again for %s" % (bot, pack))
            self._request(bot, pack)

        handle = self.client.call_later(seconds, fire)
        self._timers.setdefault(key, set()).add(handle)

    def _cancel_timers(self, bot):
        for handle in self._timers.pop(irc_lower(bot), set()):
            self.client.cancel_timer(handle)

    # Client side

    def on_text(self, nick, text):
        if not self.loaded or text.startswith("\x01"):
            return
        words = script_words(text)
        if words:
            self.events.post("IRCTEXT", nick, words)
        self._act(self.nags.heard(nick, text))

    def on_join(self, nick, channel):
        if self.loaded and channel.startswith("#"):
            self.events.post("IRCJOIN", nick, channel)

    def on_quit(self, nick):
        if self.loaded:
            self.events.post("IRCQUIT", nick, "")

    def on_transfer_ended(self, nick, ok):
        if not self.loaded:
            return
        # A get that ended leaves no re-request behind that could start it again.
        self._cancel_timers(nick)
        self._act(self.nags.ended(nick, ok))

    def take_offer(self, nick):
        return self.offers.take(nick)

    def offer_nicks(self):
        return self.offers.nicks()
