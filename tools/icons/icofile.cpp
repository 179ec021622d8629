// icofile: the build's icon writer, and the reader its tests check the icons with.
//   icofile write [--flop] [--rotate 90|-90] OUT.ico FRAME...   FRAME: rgba:WIDTHxHEIGHT:FILE or FILE.xpm
//   icofile check ICON WIDTHxHEIGHT...
#include "tools/icons/ico_file.h"
#include "tools/icons/icon_check.h"
#include "tools/icons/xpm_picture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

using namespace icons;

namespace {

// Opened in binary mode so that raw pixel and icon bytes arrive unchanged. A file that cannot be
// opened becomes an IconError carrying the path.
std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw IconError(path + ": cannot be read");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The final get() must find the end of the text, so "48x48" passes while "48" and "48x48x" fail.
// No range is checked here: a zero or negative side parses, and for a frame it is FromRaw that
// refuses it.
bool ParseSize(const std::string &text, IconSize &size) {
    char x = 0;
    std::istringstream in(text);
    return in >> size.width >> x >> size.height && x == 'x' && in.get() == EOF;
}

IconImage ReadFrame(const std::string &frame) {
    if (frame.compare(0, 5, "rgba:") == 0) {
        // The search starts behind the prefix and stops at the first colon, so later colons stay
        // in the file name. In "rgba:48x48:a.rgba" the colon is at 10, the size is the five
        // characters from 5, and the path starts at 11.
        size_t colon = frame.find(':', 5);
        IconSize size{};
        if (colon == std::string::npos || !ParseSize(frame.substr(5, colon - 5), size))
            throw IconError("\"" + frame + "\" is not rgba:WIDTHxHEIGHT:FILE");
        return FromRaw(size.width, size.height, ReadFile(frame.substr(colon + 1)));
    }
    if (frame.size() > 4 && frame.compare(frame.size() - 4, 4, ".xpm") == 0) {
        // Read outside the try block: ReadFile's own error already names the path, and the handler
        // below would add it a second time.
        std::vector<uint8_t> text = ReadFile(frame);
        try {
            return ReadXpm(std::string(text.begin(), text.end()));
        } catch (const IconError &e) {
            throw IconError(frame + ": " + e.what());
        }
    }
    throw IconError("\"" + frame + "\" is neither rgba:WIDTHxHEIGHT:FILE nor an .xpm file");
}

// Written beside the target and then renamed, so that an interrupted build never leaves half an icon behind.
void WriteAtomically(const std::string &path, const std::vector<uint8_t> &bytes) {
    // The process id keeps two runs writing the same icon from sharing a temporary file. Staying
    // in the target's directory lets the rename replace the target in one step.
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so the one test below covers a failed open, a
        // failed write and a failed flush. It has to come before that test.
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            throw IconError(path + ": cannot be written");
        }
    }
    std::error_code error;
    // The overload with an error code does not throw on failure, which leaves room to delete the
    // temporary file before reporting.
    std::filesystem::rename(tmp, path, error);
    if (error) {
        std::remove(tmp.c_str());
        throw IconError(path + ": " + error.message());
    }
}

int Write(int argc, char **argv) {
    bool flop = false;
    int turn = 0;
    int i = 2;
    // Options end at the first argument without two leading dashes. The "-90" after --rotate never
    // reaches this test, because the branch that accepts it also steps past it.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        std::string option = argv[i];
        if (option == "--flop")
            flop = true;
        else if (option == "--rotate" && i + 1 < argc &&
                 (std::string(argv[i + 1]) == "90" || std::string(argv[i + 1]) == "-90"))
            turn = std::stoi(argv[++i]);
        else
            throw IconError("unknown option " + option + " (--flop, --rotate 90, --rotate -90)");
    }
    if (argc - i < 2)
        throw IconError("usage: icofile write [--flop] [--rotate 90|-90] OUT.ico FRAME...");
    const std::string out = argv[i++];
    std::vector<IconImage> pictures;
    for (; i < argc; ++i) {
        IconImage picture = ReadFrame(argv[i]);
        // Mirroring comes before turning whatever the order of the options. The order matters:
        // turning first and mirroring afterwards gives a different picture.
        if (flop)
            picture = Mirrored(picture);
        if (turn != 0)
            picture = Turned(picture, turn);
        pictures.push_back(std::move(picture));
    }
    // Reached only once all frames have been read and changed, so a bad frame leaves an existing
    // icon untouched.
    WriteAtomically(out, WriteIco(pictures));
    return 0;
}

int Check(int argc, char **argv) {
    if (argc < 4)
        throw IconError("usage: icofile check ICON WIDTHxHEIGHT...");
    std::vector<IconSize> sizes;
    for (int i = 3; i < argc; ++i) {
        IconSize size{};
        if (!ParseSize(argv[i], size))
            throw IconError(std::string("\"") + argv[i] + "\" is not WIDTHxHEIGHT");
        sizes.push_back(size);
    }
    std::vector<std::string> problems;
    // An icon that cannot be read or parsed is listed as a problem like the others, and so is
    // printed with the icon's path and gives status 1.
    try {
        problems = IconProblems(ReadIco(ReadFile(argv[2])), sizes);
    } catch (const IconError &e) {
        problems.push_back(e.what());
    }
    for (const std::string &problem : problems)
        std::fprintf(stderr, "%s: %s\n", argv[2], problem.c_str());
    return problems.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    try {
        std::string command = argc > 1 ? argv[1] : "";
        if (command == "write")
            return Write(argc, argv);
        if (command == "check")
            return Check(argc, argv);
        std::fprintf(stderr, "usage: icofile write [--flop] [--rotate 90|-90] OUT.ico FRAME...\n"
                             "       icofile check ICON WIDTHxHEIGHT...\n");
        // Status 2 marks a missing or unknown command; errors and failed checks return 1.
        return 2;
    } catch (const IconError &e) {
        std::fprintf(stderr, "icofile: %s\n", e.what());
        return 1;
    }
}
