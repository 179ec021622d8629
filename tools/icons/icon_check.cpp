/*
 * Compares the decoded entries of an icon with the sizes asked for and describes each difference
 * in a line of text. IconProblems first compares the whole list of sizes, then hands the entries
 * one by one to CheckPicture, which appends to the same list. Findings are collected rather than
 * thrown, so one run can show several, and an empty list means the icon passed.
 */
#include "tools/icons/icon_check.h"

namespace icons {

namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void CheckPicture(const IcoEntry &entry, std::vector<std::string> &problems) {
    const std::string what = SizeText(entry.width, entry.height);
    // One side of 256 is enough: a 256x16 picture must be PNG too.
    const bool large = entry.width == 256 || entry.height == 256;
    if (large != entry.png)
        problems.push_back(what + (large ? " is a bitmap, expected PNG" : " is PNG, expected a bitmap"));
    // The pixel checks are skipped for such an entry, so a wrong depth is not followed by further
    // complaints about alpha or mask.
    if (entry.bitCount != 32) {
        problems.push_back(what + " has " + std::to_string(entry.bitCount) + " bits a pixel, expected 32");
        return;
    }
    // One mask element per pixel is required before the loop may index the mask. Without it the
    // agreement test is skipped, and a bitmap is reported once, as having no mask.
    const bool hasMask = entry.maskedOut.size() == static_cast<size_t>(entry.width) * entry.height;
    if (!entry.png && !hasMask)
        problems.push_back(what + " has no AND mask");
    // A half-clear pixel counts for both: alpha 100 sets someSeen and someClear.
    bool someSeen = false, someClear = false, maskAgrees = true;
    for (int y = 0; y < entry.height; ++y)
        for (int x = 0; x < entry.width; ++x) {
            uint8_t alpha = entry.image.Alpha(x, y);
            someSeen |= alpha > 0;
            someClear |= alpha < 255;
            if (!entry.png && hasMask && entry.maskedOut[static_cast<size_t>(y) * entry.width + x] != MaskedOut(alpha))
                maskAgrees = false;
        }
    if (!someSeen)
        problems.push_back(what + " is clear all over: its alpha is not used");
    if (!someClear)
        problems.push_back(what + " is opaque all over: it has no transparency");
    if (!maskAgrees)
        problems.push_back(what + "'s AND mask does not follow its alpha");
}

} // namespace

std::vector<std::string> IconProblems(const std::vector<IcoEntry> &entries, const std::vector<IconSize> &sizes) {
    std::vector<std::string> problems;
    // Comparing the joined texts catches missing, extra and reordered sizes at once: "48x48 16x16"
    // differs from "16x16 48x48".
    std::string held, expected;
    for (const IcoEntry &entry : entries)
        held += (held.empty() ? "" : " ") + SizeText(entry.width, entry.height);
    for (const IconSize &size : sizes)
        expected += (expected.empty() ? "" : " ") + SizeText(size.width, size.height);
    if (held != expected)
        problems.push_back("the icon holds " + held + ", expected " + expected);
    for (const IcoEntry &entry : entries)
        CheckPicture(entry, problems);
    return problems;
}

} // namespace icons
