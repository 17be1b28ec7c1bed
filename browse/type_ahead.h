#pragma once
// Type-ahead in a list: the typed search text and the entry it picks. Times are milliseconds from
// any fixed start, so the rules can be driven with plain numbers.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vizorel {

class TypeAhead {
public:
    // A pause this long or longer before a key press starts a new search text.
    static constexpr qint64 pauseMs = 500;

    // A typed character (or characters) at time `ms`, added to the end of the search text.
    void type(const QString& characters, qint64 ms);
    // Backspace at time `ms`: the search text loses its last character.
    void backspace(qint64 ms);
    // Forgets the search text, as when the list is built anew.
    void clear();

    const QString& searchText() const { return search_; }

    // The entry to highlight after the last key: the first one whose text begins with the search
    // text, ignoring case; the first entry when the search text is empty; -1 when none fits.
    int target(int count, const std::function<QString(int)>& textAt) const;
    int target(const QStringList& entries) const;

private:
    void startKey(qint64 ms);

    QString search_;
    std::optional<qint64> lastKeyMs_;
};

}  // namespace vizorel
