#pragma once

namespace packhound {

class Bot;
class Pack;

/// Indexes into the list of six pictures that show bots and lines; they mean the same in both
/// icon sets.
namespace TreeImage {
inline constexpr int SilentBot = 0;
inline constexpr int AnsweredBot = 1;
inline constexpr int Unused = 2;
inline constexpr int TextLine = 3;
inline constexpr int NumberedPack = 4;
inline constexpr int BotWithNews = 5;
inline constexpr int Count = 6;
} // namespace TreeImage

/// Hears what changes in a catalogue, in the order a view of it needs: each "about to" comes
/// before the records change, its partner after. Rows are places among the shown siblings: a bot
/// among the bots, a line among its bot's lines or among the lines that continue one pack.
class CatalogueObserver {
public:
    virtual ~CatalogueObserver() = default;

    virtual void botAboutToBeAdded(int /*row*/) {}
    virtual void botAdded(const Bot& /*bot*/) {}
    virtual void botAboutToBeRemoved(const Bot& /*bot*/) {}
    virtual void botRemoved() {}
    /// Every bot goes at once.
    virtual void aboutToClear() {}
    virtual void cleared() {}
    /// A line is about to stand at row below the bot, or below `continued` when it continues a pack.
    virtual void lineAboutToBeAdded(const Bot& /*bot*/, const Pack* /*continued*/, int /*row*/) {}
    virtual void lineAdded(const Pack& /*line*/) {}
    virtual void lineChanged(const Pack& /*line*/) {}
    /// The bot's picture, dimming or mark changed.
    virtual void botChanged(const Bot& /*bot*/) {}
    /// A status line came (Bot::status), whether or not a line of the list changed with it.
    virtual void statusChanged(const Bot& /*bot*/) {}
    /// The bot's lines are about to take a new order; rows move, no line comes or goes.
    virtual void linesAboutToBeSorted(const Bot& /*bot*/) {}
    virtual void linesSorted(const Bot& /*bot*/) {}
    virtual void botsAboutToBeSorted() {}
    virtual void botsSorted() {}
    /// The program opened or closed the bot's list; whoever shows it should follow.
    virtual void expansionSet(const Bot& /*bot*/, bool /*expanded*/) {}
    /// Many changes follow until bulkEnded: an observer may take them in as one.
    virtual void bulkStarted() {}
    virtual void bulkEnded() {}
};

} // namespace packhound
