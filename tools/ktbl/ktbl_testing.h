#pragma once
// The fixture of ktbl's tests: a folder of its own per test, the program run in-process, files written and read.
#include "platform/os/os.h"
#include "tools/ktbl/commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ktbltest {

struct Result {
    int rc;
    std::string out, err;
};

// A folder of its own for each test; the files the test names are removed afterwards.
class KtblTest : public ::testing::Test {
  protected:
    void SetUp() override {
        held = os::TempFileName(os::TempDirectory().c_str(), "KTB");
        dir = held + ".d";
        ASSERT_TRUE(os::MakeDirectory(dir.c_str()));
    }
    void TearDown() override {
        for (const std::string &name : made)
            os::RemoveFile(Path(name).c_str());
        for (const char *name : {"t.KTBL", "t.KX", "u.KTBL", "u.KX", "c.Skyglass-KTBL"})
            os::RemoveFile(Path(name).c_str());
        os::RemoveEmptyDirectory(dir.c_str());
        os::RemoveFile(held.c_str());
    }

    std::string Path(const std::string &name) const { return dir + "/" + name; }

    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), "ktbl");
        std::vector<const char *> argv;
        for (const std::string &a : args)
            argv.push_back(a.c_str());
        std::ostringstream out, err;
        int rc = ktbltool::RunKtbl(static_cast<int>(argv.size()), argv.data(), out, err);
        return Result{rc, out.str(), err.str()};
    }

    std::string Write(const std::string &name, const std::string &text) {
        made.push_back(name);
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    std::string Read(const std::string &name) {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The dump's rows without its header.
    static std::string Rows(const std::string &dump) { return dump.substr(dump.find("\r\n") + 2); }

    std::string held, dir;
    std::vector<std::string> made;
};

} // namespace ktbltest
