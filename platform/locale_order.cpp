#include "platform/locale_order.h"

#include "platform/ascii_case.h"

#include <QCollator>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>

namespace vizorel {

QString nameText(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QLocale collationLocale()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return QLocale(QString::fromLatin1(value));
    }
    return QLocale::c();
}

namespace {

bool isAscii(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The C locale's order: the case-folded text as UTF-8, so code point order (Qt's own C-locale sort
// keys keep letter case apart). An ASCII name is its own key, folded while comparing; only other
// names get a folded copy, all of them in one block. Saves a copy of every name in large folders.
class FoldedKeys {
public:
    // Keeps the texts of the names it folds in `texts`, when given.
    FoldedKeys(const std::vector<std::string_view>& names, std::vector<QString>* texts) : keys_(names), ascii_(names.size(), true)
    {
        std::vector<std::pair<std::size_t, std::size_t>> foldedEnds;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (isAscii(names[i]))
                continue;
            QString text = nameText(names[i]);
            const QByteArray folded = text.toCaseFolded().toUtf8();
            block_.append(folded.constData(), static_cast<std::size_t>(folded.size()));
            foldedEnds.emplace_back(i, block_.size());
            if (texts)
                (*texts)[i] = std::move(text);
        }
        // Views only once the block has stopped growing.
        std::size_t start = 0;
        for (const auto& [index, end] : foldedEnds) {
            keys_[index] = std::string_view(block_.data() + start, end - start);
            ascii_[index] = false;
            start = end;
        }
    }

    // Key bytes from `offset` on, eight of them, as a number that orders like them.
    std::uint64_t prefix(std::size_t index, std::size_t offset) const
    {
        const std::string_view key = keys_[index];
        const bool fold = ascii_[index];
        std::uint64_t prefix = 0;
        for (std::size_t i = offset; i < offset + 8; ++i) {
            const char c = i < key.size() ? (fold ? lowerAscii(key[i]) : key[i]) : '\0';
            prefix = (prefix << 8) | static_cast<unsigned char>(c);
        }
        return prefix;
    }

    int compare(std::size_t a, std::size_t b) const
    {
        const std::string_view keyA = keys_[a], keyB = keys_[b];
        const bool foldA = ascii_[a], foldB = ascii_[b];
        const std::size_t common = std::min(keyA.size(), keyB.size());
        for (std::size_t i = 0; i < common; ++i) {
            const auto ca = static_cast<unsigned char>(foldA ? lowerAscii(keyA[i]) : keyA[i]);
            const auto cb = static_cast<unsigned char>(foldB ? lowerAscii(keyB[i]) : keyB[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return keyA.size() == keyB.size() ? 0 : (keyA.size() < keyB.size() ? -1 : 1);
    }

private:
    std::string block_;
    std::vector<std::string_view> keys_;
    std::vector<bool> ascii_;
};

std::vector<std::uint32_t> cOrder(const std::vector<std::string_view>& names, std::vector<QString>* texts)
{
    const FoldedKeys keys(names, texts);
    // The first sixteen key bytes sit in the entry itself; most comparisons end there.
    struct Entry {
        std::uint64_t head, next;
        std::uint32_t index;
    };
    std::vector<Entry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        entries[i] = {keys.prefix(i, 0), keys.prefix(i, 8), static_cast<std::uint32_t>(i)};
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        const int byKey = keys.compare(a.index, b.index);
        return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
    });
    std::vector<std::uint32_t> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(), [](const Entry& entry) { return entry.index; });
    return order;
}

// The collator QCollator makes of a locale when told to ignore case, opened from ICU itself:
// QCollator's sort keys hide their bytes, and a sort of many thousand names wants the bytes in one
// block, with their first bytes beside the index being sorted.
class CaseInsensitiveCollator {
public:
    explicit CaseInsensitiveCollator(const QLocale& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
        collator_.reset(ucol_open(name.constData(), &status));
        if (U_FAILURE(status))
            collator_.reset();
        if (!collator_)
            return;
        ucol_setAttribute(collator_.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        // Secondary strength: letters and accents count, letter case does not.
        ucol_setAttribute(collator_.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(collator_.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(collator_.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status))
            collator_.reset();
    }

    explicit operator bool() const { return collator_ != nullptr; }

    // Appends the sort key of `text` to `keys`, its terminating zero byte included.
    void appendKey(const QString& text, std::string& keys) const
    {
        const auto* units = reinterpret_cast<const UChar*>(text.utf16());
        const auto length = static_cast<std::int32_t>(text.size());
        const std::size_t at = keys.size();
        keys.resize(at + 16 + 2 * static_cast<std::size_t>(length));
        auto* room = reinterpret_cast<std::uint8_t*>(keys.data() + at);
        auto size = ucol_getSortKey(collator_.get(), units, length, room, static_cast<std::int32_t>(keys.size() - at));
        if (static_cast<std::size_t>(size) > keys.size() - at) {
            keys.resize(at + static_cast<std::size_t>(size));
            room = reinterpret_cast<std::uint8_t*>(keys.data() + at);
            size = ucol_getSortKey(collator_.get(), units, length, room, size);
        }
        keys.resize(at + static_cast<std::size_t>(size));
    }

private:
    struct Close {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };
    std::unique_ptr<UCollator, Close> collator_;
};

// Eight bytes of `key` from `offset` on, as a number that orders like them.
std::uint64_t prefixOf(std::string_view key, std::size_t offset)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = offset; i < offset + 8; ++i)
        prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}

// Qt's own sort keys, for a locale ICU does not open.
std::vector<std::uint32_t> qtCollatorOrder(const std::vector<std::string_view>& names, std::vector<QString>* texts,
                                           const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        QString text = nameText(names[i]);
        keys.push_back(collator.sortKey(text));
        if (texts)
            (*texts)[i] = std::move(text);
    }
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    return order;
}

std::vector<std::uint32_t> collatorOrder(const std::vector<std::string_view>& names, std::vector<QString>* texts,
                                         const QLocale& locale)
{
    const CaseInsensitiveCollator collator(locale);
    if (!collator)
        return qtCollatorOrder(names, texts, locale);
    std::string block;
    std::vector<std::size_t> ends;
    ends.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        QString text = nameText(names[i]);
        collator.appendKey(text, block);
        ends.push_back(block.size());
        if (texts)
            (*texts)[i] = std::move(text);
    }
    std::vector<std::string_view> keys;
    keys.reserve(names.size());
    std::size_t start = 0;
    for (std::size_t end : ends) {
        keys.emplace_back(block.data() + start, end - start);
        start = end;
    }
    // The first sixteen key bytes sit in the entry itself; most comparisons end there.
    struct Entry {
        std::uint64_t head, next;
        std::uint32_t index;
    };
    std::vector<Entry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        entries[i] = {prefixOf(keys[i], 0), prefixOf(keys[i], 8), static_cast<std::uint32_t>(i)};
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        const int byKey = keys[a.index].compare(keys[b.index]);
        return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
    });
    std::vector<std::uint32_t> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(), [](const Entry& entry) { return entry.index; });
    return order;
}

// The order; `texts`, when given, gets the texts the sort made on the way (null where it made none).
std::vector<std::uint32_t> orderOf(const std::vector<std::string_view>& names, const QLocale& locale, std::vector<QString>* texts)
{
    if (texts)
        texts->assign(names.size(), QString());
    return locale == QLocale::c() ? cOrder(names, texts) : collatorOrder(names, texts, locale);
}

}  // namespace

std::vector<std::uint32_t> displayOrder(const std::vector<std::string_view>& names, const QLocale& locale)
{
    return orderOf(names, locale, nullptr);
}

DisplayOrder sortForDisplay(std::vector<std::string> names, const QLocale& locale)
{
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<QString> texts;
    const std::vector<std::uint32_t> order = orderOf(views, locale, &texts);

    DisplayOrder sorted;
    sorted.names.reserve(names.size());
    sorted.texts.reserve(static_cast<qsizetype>(names.size()));
    for (std::uint32_t index : order) {
        sorted.texts.push_back(texts[index].isNull() ? nameText(names[index]) : std::move(texts[index]));
        sorted.names.push_back(std::move(names[index]));
    }
    return sorted;
}

}  // namespace vizorel
