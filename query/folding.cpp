#include "query/folding.h"

namespace packhound {

QString foldForSearch(QStringView text) {
    // Most names are ASCII, and a catalogue holds half a million of them: lower case is all their
    // folding, and decomposition leaves them as they are.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toString().toLower();
    QString folded = text.toString().toCaseFolded().normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return folded;
}

} // namespace packhound
