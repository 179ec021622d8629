/*
 * Takes paths apart and puts them together as text, asking the system only for module, temporary
 * and full paths and for whether a file exists. SplitPath and JoinPath are the core: components
 * keep their trailing separator, so joining is plain concatenation. ResolvePath and CombinePath
 * build on them. The examples below use '\' as separator.
 */
#include "appframe/vtfile/paths.h"

#include "appframe/vtfile/filefinder.h"
#include "platform/os/os.h"

#include <cstring>
#include <string>

namespace {

const char *OrEmpty(const char *s) { return s ? s : ""; }

// Path components compare as the file system compares names.
bool SameIgnoringCase(const char *a, const char *b) { return os::SameNameIgnoringCase(a, b); }

bool EndsWithSeparator(const std::string &s) { return !s.empty() && s.back() == PathSeparator(); }

// True only if the root takes up the whole component.
bool IsRoot(const string &component) {
    size_t n = PathRootLength(component.c_str());
    return n > 0 && n == std::strlen(component.c_str());
}

// Where the file name starts.
size_t NameStart(const char *path) {
    // Stays 0 without a boundary; a path that ends in one gives its length, hence an empty name.
    size_t start = 0;
    for (size_t i = 0; path[i]; ++i)
        if (IsNameBoundary(path[i]))
            start = i + 1;
    return start;
}

string Repeat(const char *part, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += part;
    return string(s.c_str());
}

} // namespace

string ModulePath(void *module) { return string(os::ModulePath(module).c_str()); }
string TempDirectory() { return string(os::TempDirectory().c_str()); }

string TempFileName(const char *prefix) {
    std::string dir = os::TempDirectory();
    if (dir.empty())
        return string("");
    return string(os::TempFileName(dir.c_str(), prefix && *prefix ? prefix : "NEW").c_str());
}

string FullPath(const char *name) { return string(os::FullPath(OrEmpty(name)).c_str()); }

string WithDefaultExtension(const char *path, const char *extension) {
    const char *p = OrEmpty(path);
    // Only the name is searched, so the dot in "a.b\c" does not count. The extension is appended
    // as given and must bring its own dot.
    if (std::strchr(p + NameStart(p), '.'))
        return string(p);
    return string((std::string(p) + OrEmpty(extension)).c_str());
}

string BaseName(const char *path) {
    const char *name = OrEmpty(path) + NameStart(OrEmpty(path));
    // The last dot counts: "a.b.c" gives "a.b".
    const char *dot = std::strrchr(name, '.');
    return dot ? string(name, static_cast<int>(dot - name)) : string(name);
}

string FileNamePart(const char *path) { return string(OrEmpty(path) + NameStart(OrEmpty(path))); }

string DirectoryPart(const char *path) {
    std::string p = OrEmpty(path);
    size_t last = p.rfind(PathSeparator());
    if (last == std::string::npos)
        return string("");
    // A trailing separator belongs to the last component, so the search goes on before it: "a\b\"
    // gives "a\", and "a\" gives an empty text.
    if (last + 1 == p.size()) {
        if (last == 0)
            return string("");
        last = p.rfind(PathSeparator(), last - 1);
        if (last == std::string::npos || IsUncRoot(p.c_str(), last + 1))
            return string("");
    }
    return string(p.c_str(), static_cast<int>(last + 1));
}

string WithTrailingBackslash(const char *path) {
    std::string p = OrEmpty(path);
    if (!EndsWithSeparator(p))
        p += PathSeparator();
    return string(p.c_str());
}

bool FileExists(const char *path) {
    FileFinder finder;
    // A directory of that name does not count as a file. The finder's destructor ends the search.
    return path && *path && finder.Find(path) && !(finder.Data().attributes & os::kAttributeDirectory);
}

// "a\b\c" becomes "a\", "b\", "c"; a root, if there is one, is a single component in front.
// Normalising drops "." and lets ".." remove the component before it.
std::vector<string> SplitPath(const char *path, bool normalise) {
    std::vector<string> parts;
    const char *p = OrEmpty(path);
    if (!*p)
        return parts;
    size_t root = PathRootLength(p);
    if (root)
        parts.emplace_back(p, static_cast<int>(root));
    const char sep = PathSeparator();
    for (const char *at = p + root; *at;) {
        const char *cut = std::strchr(at, sep);
        size_t n = cut ? static_cast<size_t>(cut - at) + 1 : std::strlen(at);
        std::string part(at, n);
        at += n;
        if (normalise) {
            // Without its separator, so that "..\" inside a path and ".." at its end are treated
            // alike.
            std::string bare = !part.empty() && part.back() == sep ? part.substr(0, part.size() - 1) : part;
            if (bare == ".")
                continue;
            if (bare == "..") {
                // Climbing above the start or above an absolute root makes the whole result empty:
                // "a\..\..\b" gives no components, not "b".
                if (parts.empty() || (parts.size() == 1 && IsRoot(parts[0]) && IsAbsolutePath(parts[0].c_str()))) {
                    parts.clear();
                    return parts;
                }
                parts.pop_back();
                continue;
            }
        }
        parts.emplace_back(part.c_str());
    }
    return parts;
}

string JoinPath(const std::vector<string> &components) {
    std::string s;
    for (const auto &c : components)
        s += c.c_str();
    return string(s.c_str());
}

// An absolute path comes back as it is, not normalised. Otherwise base "a\b" and path "..\c" form
// "a\b\..\c", where ".." removes "b\" and "a\c" is left.
string ResolvePath(const char *base, const char *path) {
    if (IsAbsolutePath(path))
        return string(path);
    string whole = WithTrailingBackslash(base) + OrEmpty(path);
    return JoinPath(SplitPath(whole.c_str(), true));
}

// Turns an absolute path into one relative to base. With "C:\" as root, base "C:\a\b" and path
// "C:\a\c\d" agree up to index 2; one base component is left over, so the result is "..\c\d".
string CombinePath(const char *base, const char *path) {
    if (!IsAbsolutePath(path))
        return ResolvePath(base, path);
    std::vector<string> l = SplitPath(WithTrailingBackslash(base).c_str(), true);
    std::vector<string> a = SplitPath(path, true);
    if (a.empty())
        return JoinPath(l);
    // Without a common absolute root no relative path exists, and the normalised path itself is
    // returned.
    if (l.empty() || !IsRoot(l[0]) || !IsAbsolutePath(l[0].c_str()) || !SameIgnoringCase(a[0].c_str(), l[0].c_str()))
        return JoinPath(a);
    std::string up = std::string("..") + PathSeparator();
    for (size_t i = 1; i < l.size(); ++i) {
        // The path is a parent of base: one step up for each base component left.
        if (i >= a.size())
            return Repeat(up.c_str(), l.size() - i);
        // The path's last component may lack the separator that base's has; adding it to both
        // makes "b" equal "b\".
        if (!SameIgnoringCase(WithTrailingBackslash(a[i].c_str()).c_str(),
                              WithTrailingBackslash(l[i].c_str()).c_str())) {
            std::vector<string> rest(a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
            return Repeat(up.c_str(), l.size() - i) + JoinPath(rest);
        }
    }
    // The loop has matched all of base, so a has at least as many components as l. Equal paths
    // leave nothing and give an empty text.
    std::vector<string> rest(a.begin() + static_cast<std::ptrdiff_t>(l.size()), a.end());
    return JoinPath(rest);
}
