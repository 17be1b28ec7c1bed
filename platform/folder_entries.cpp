/*
 * Filters a folder's entries by a mask of patterns separated by semicolons. The mask is split once
 * into Pattern objects, which compare a simple suffix directly and leave other forms to
 * matchesPattern(). Listing and single-name checks share the same hiding and matching rules, but
 * only the listing looks at the disk.
 */
#include "platform/folder_entries.h"

#include "platform/ascii_case.h"
#include "platform/directory_entries.h"
#include "platform/directory_listing.h"

#include <dirent.h>

#include <algorithm>

namespace vizorel {

namespace {

// One pattern of a mask, told once whether it is a plain "*" and suffix ("*.jpg", the masks in
// use), which is compared directly.
class Pattern {
public:
    // "*.jpg" has no wildcard after its first character, so only its end is compared; "*.jp?"
    // takes the general path. A lone "*" leaves an empty suffix, which fits every name.
    explicit Pattern(std::string_view text)
        : text_(text), suffixOnly_(!text.empty() && text.front() == '*' && text.find_first_of("*?", 1) == std::string_view::npos)
    {
    }

    bool fits(std::string_view name) const
    {
        if (!suffixOnly_)
            return matchesPattern(name, text_);
        const std::string_view suffix = text_.substr(1);
        // Without this check the subtraction below would wrap around for a name shorter than the
        // suffix.
        if (name.size() < suffix.size())
            return false;
        const std::string_view end = name.substr(name.size() - suffix.size());
        return equalIgnoringAsciiCase(end, suffix);
    }

private:
    // A view into the caller's mask, which must outlive the pattern.
    std::string_view text_;
    bool suffixOnly_;
};

std::vector<Pattern> patternsOf(std::string_view mask)
{
    std::vector<Pattern> patterns;
    // Empty pieces are skipped, so "*.bmp;;*.jpg;" gives two patterns and an empty mask gives
    // none, which fits no name.
    while (!mask.empty()) {
        const std::size_t end = mask.find(';');
        const std::string_view pattern = mask.substr(0, end);
        if (!pattern.empty())
            patterns.emplace_back(pattern);
        if (end == std::string_view::npos)
            break;
        mask.remove_prefix(end + 1);
    }
    return patterns;
}

bool isHidden(std::string_view name)
{
    return name.empty() || name.front() == '.';
}

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern)
{
    // Greedy match with one remembered star: linear enough for file names, no recursion.
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        // The star is tested before the literal comparison, so that a "*" in the name itself
        // cannot use it up as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // With "*ab" and "aab", the second "a" fails against "b", so the star swallows the
            // first "a" and "ab" then fits.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run; anything else left means the name was too short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> matchingFileNames(const std::string& folder, std::string_view mask, int* stoppedBy)
{
    std::vector<std::string> names;
    int failure = 0;
    if (stoppedBy)
        *stoppedBy = 0;
    const DirectoryListing listing = openListing(folder);
    if (!listing)
        return names;
    // The listing still owns this descriptor, so it must not be closed separately.
    const int descriptor = dirfd(listing.get());
    const std::vector<Pattern> patterns = patternsOf(mask);
    while (const dirent* entry = nextEntry(listing.get(), failure)) {
        const std::string_view name(entry->d_name);
        if (isHidden(name))
            continue;
        int fits = 0;
        for (const Pattern& pattern : patterns)
            fits += pattern.fits(name) ? 1 : 0;
        // The mask is tried first, so that only names that fit can cost a stat.
        if (fits == 0 || !isRegularFileEntry(descriptor, *entry))
            continue;
        // With "*.jpg;a*", the name "a.jpg" is added twice.
        for (int copy = 0; copy < fits; ++copy)
            names.emplace_back(name);
    }
    if (stoppedBy)
        *stoppedBy = failure;
    return names;
}

bool listsName(std::string_view name, std::string_view mask)
{
    if (isHidden(name))
        return false;
    const std::vector<Pattern> patterns = patternsOf(mask);
    return std::any_of(patterns.begin(), patterns.end(), [&](const Pattern& pattern) { return pattern.fits(name); });
}

}  // namespace vizorel
