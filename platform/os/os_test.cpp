/*
 * Exercises the OS layer through its public calls, with real temporary files, threads and the
 * process's own path. File tests start from a TempFile, open it through AHandle and check results
 * together with the last error code, since callers rely on both. The fault plan, write log and
 * call counters are shared by the process, so plans and logs live in short scopes and counts are
 * compared as differences. Several expectations build on the file position or size left by the
 * steps before them, so the order within a test matters. Parts that hold on one platform only
 * stand under _WIN32 conditions.
 */
#include "platform/os/ahandle.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

constexpr uint32_t kReadWrite = os::kGenericRead | os::kGenericWrite;
constexpr uint32_t kShareAll = os::kShareRead | os::kShareWrite;

// A fresh temporary file, removed at the end of the test.
// A new empty file in the temporary directory, removed at the end. Its name is a unique name with "-f" added, and
// the unique name stays taken until then: a test that renames or removes the file frees no name that a test
// process running beside it could take, only to lose its file to this one's clean-up.
struct TempFile {
    // path is built from held, which works because held is declared first and so initialised
    // first. An empty path afterwards tells the test that no file could be made.
    TempFile() : held(os::TempFileName(os::TempDirectory().c_str(), "OST")), path(held.empty() ? held : held + "-f") {
        // kCreateNew refuses an existing file, so the test cannot take over one left by something
        // else.
        os::Handle h = os::OpenFile(path.c_str(), os::kGenericWrite, 0, os::kCreateNew, os::kAttributeNormal);
        if (h == os::kInvalidHandle)
            path.clear();
        else
            os::CloseHandle(h);
    }
    ~TempFile() {
        // The file goes first and the reserved name last. Removing a file that the test already
        // renamed or deleted just fails, and the result is not needed.
        os::RemoveFile(path.c_str());
        os::RemoveFile(held.c_str());
    }
    std::string held;
    std::string path;
};

// Opens for reading and writing. A share of 0 asks for sole use, while the default lets other
// shared openings in.
os::Handle Open(const std::string &path, uint32_t share = kShareAll, uint32_t creation = os::kOpenExisting) {
    return os::OpenFile(path.c_str(), kReadWrite, share, creation, os::kAttributeNormal);
}

} // namespace

// One handle is carried through all the steps, so each starts at the position and size that the
// last one left.
TEST(OsFile, WritesReadsSeeksAndSizes) {
    TempFile t;
    ASSERT_FALSE(t.path.empty());
    AHandle h(Open(t.path));
    ASSERT_TRUE(h.IsValid());
    uint32_t done = 0;
    ASSERT_TRUE(os::WriteFile(h.Get(), "abcdefgh", 8, &done));
    EXPECT_EQ(done, 8u);
    uint64_t pos = 0, size = 0;
    ASSERT_TRUE(os::SetFilePointer(h.Get(), 2, os::kBegin, &pos));
    EXPECT_EQ(pos, 2u);
    // Zeroed and larger than the data, so the bytes read are followed by a terminator for the
    // string comparison.
    char buffer[16] = {};
    // A read past the end is short, not a failure.
    ASSERT_TRUE(os::ReadFile(h.Get(), buffer, sizeof buffer, &done));
    EXPECT_EQ(done, 6u);
    EXPECT_STREQ(buffer, "cdefgh");
    // Three back from the end of 8 bytes is 5, which SetEndOfFile then makes the size.
    ASSERT_TRUE(os::SetFilePointer(h.Get(), -3, os::kEnd, &pos));
    EXPECT_EQ(pos, 5u);
    ASSERT_TRUE(os::SetEndOfFile(h.Get()));
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    EXPECT_EQ(size, 5u);
    // SetEndOfFile also lengthens the file.
    ASSERT_TRUE(os::SetFilePointer(h.Get(), 100, os::kBegin, &pos));
    ASSERT_TRUE(os::SetEndOfFile(h.Get()));
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    EXPECT_EQ(size, 100u);
    // A place before the start of the file is refused.
    EXPECT_FALSE(os::SetFilePointer(h.Get(), -1, os::kBegin, &pos));
    EXPECT_NE(os::LastError(), 0u);
    EXPECT_TRUE(os::FlushFileBuffers(h.Get()));
    uint64_t written = 0;
    ASSERT_TRUE(os::GetFileWriteTime(h.Get(), &written));
    EXPECT_GT(written, 116444736000000000ULL); // after 1970
}

// A read at an offset starts there whatever the current position, is short at the end of the file, and is
// counted and faulted as ReadFile.
TEST(OsFile, ReadsAtAnOffset) {
    TempFile t;
    AHandle h(Open(t.path));
    ASSERT_TRUE(h.IsValid());
    uint32_t done = 0;
    ASSERT_TRUE(os::WriteFile(h.Get(), "abcdefgh", 8, &done));
    struct Case {
        uint64_t at;
        uint32_t n;
        const char *read;
    } cases[] = {{0, 3, "abc"}, {5, 3, "fgh"}, {6, 8, "gh"}, {8, 4, ""}, {1000, 4, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        char buffer[16] = {};
        // The counter runs for the whole process, so only its growth over the call is checked.
        uint64_t reads = os::FileCalls(os::FileCall::ReadFile);
        ASSERT_TRUE(os::ReadFileAt(h.Get(), c.at, buffer, c.n, &done));
        // Built from the count, not from a terminator, so a wrong count shows up even where the
        // bytes are right.
        EXPECT_EQ(std::string(buffer, done), c.read);
        EXPECT_EQ(os::FileCalls(os::FileCall::ReadFile) - reads, 1u);
    }
    char buffer[4] = {};
    {
        // The inner scope ends the plan, so the reads below work again.
        os::FaultPlan plan(os::Fault::Read, 1, os::error::AccessDenied);
        EXPECT_FALSE(os::ReadFileAt(h.Get(), 0, buffer, 4, &done));
        EXPECT_EQ(os::LastError(), os::error::AccessDenied);
        EXPECT_EQ(done, 0u);
    }
    // A handle open for reading only takes its locks as well.
    AHandle reader(os::OpenFile(t.path.c_str(), os::kGenericRead, kShareAll, os::kOpenExisting, os::kAttributeNormal));
    ASSERT_TRUE(reader.IsValid());
    // The handle has no write access, so on POSIX LockFile falls back to a shared lock.
    EXPECT_TRUE(os::LockFile(reader.Get(), 0, 0, 8, 0));
    // Reads inside the range that the same handle has locked.
    EXPECT_TRUE(os::ReadFileAt(reader.Get(), 2, buffer, 2, &done));
    EXPECT_EQ(std::string(buffer, done), "cd");
    EXPECT_TRUE(os::UnlockFile(reader.Get(), 0, 0, 8, 0));
}

// A write at an offset lands there whatever the current position (past the end it lengthens the file), is
// counted as WriteFile, logged with its place, and a due short write stops at the end of the file as it was.
TEST(OsFile, WritesAtAnOffset) {
    TempFile t;
    AHandle h(Open(t.path));
    ASSERT_TRUE(h.IsValid());
    uint32_t done = 0;
    ASSERT_TRUE(os::WriteFile(h.Get(), "abcdefgh", 8, &done));
    std::vector<os::LoggedWrite> log;
    {
        // Begins after the first write, so the log holds just the two writes at offsets.
        os::WriteLog record;
        uint64_t writes = os::FileCalls(os::FileCall::WriteFile);
        ASSERT_TRUE(os::WriteFileAt(h.Get(), 2, "XY", 2, &done));
        ASSERT_TRUE(os::WriteFileAt(h.Get(), 10, "Z", 1, &done));
        EXPECT_EQ(os::FileCalls(os::FileCall::WriteFile) - writes, 2u);
        // Copied while the recorder lives; its destructor empties the log.
        log = record.Entries();
    }
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].at, 2u);
    // The current position is 8 throughout, so 10 can only come from the offset passed in.
    EXPECT_EQ(log[1].at, 10u);
    EXPECT_EQ(std::string(log[1].bytes.begin(), log[1].bytes.end()), "Z");
    char buffer[16] = {};
    ASSERT_TRUE(os::ReadFileAt(h.Get(), 0, buffer, sizeof buffer, &done));
    // The file had 8 bytes, so writing at 10 leaves bytes 8 and 9 as zeros. The length 11 is given
    // because the text contains them.
    EXPECT_EQ(std::string(buffer, done), std::string("abXYefgh\0\0Z", 11));
    {
        // The code is 0 because a short write is no failure: the call returns true and only the
        // count is low.
        os::FaultPlan plan(os::Fault::ShortWrite, 1, 0);
        ASSERT_TRUE(os::WriteFileAt(h.Get(), 9, "1234", 4, &done));
        EXPECT_EQ(done, 2u) << "up to the end of the file as it was";
    }
    uint64_t size = 0;
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    // Bytes 9 and 10 were overwritten and none was added.
    EXPECT_EQ(size, 11u);
}

TEST(OsFile, FailuresCarryWindowsCodes) {
    TempFile t;
    std::string missing = t.path + "-missing";
    EXPECT_EQ(Open(missing), os::kInvalidHandle);
    EXPECT_EQ(os::LastError(), os::error::FileNotFound);
    // TempFile has already made this file, so creating it anew must fail.
    EXPECT_EQ(Open(t.path, kShareAll, os::kCreateNew), os::kInvalidHandle);
    EXPECT_EQ(os::LastError(), os::error::FileExists);
    EXPECT_FALSE(os::RemoveFile(missing.c_str()));
    EXPECT_EQ(os::LastError(), os::error::FileNotFound);
}

TEST(OsFile, UnsharedOpeningKeepsOthersOut) {
    TempFile t;
    // Share 0 makes this the only opening allowed, even within the same process.
    AHandle exclusive(Open(t.path, 0));
    ASSERT_TRUE(exclusive.IsValid());
    EXPECT_EQ(Open(t.path), os::kInvalidHandle);
    EXPECT_EQ(os::LastError(), os::error::SharingViolation);
    // Closing gives up the claim; without it the shared openings below would fail too.
    exclusive.Close();
    AHandle shared(Open(t.path));
    ASSERT_TRUE(shared.IsValid());
    AHandle second(Open(t.path));
    EXPECT_TRUE(second.IsValid());
    // The conflict works in the other direction as well: shared openings keep out one that wants
    // the file alone.
    EXPECT_EQ(Open(t.path, 0), os::kInvalidHandle);
    EXPECT_EQ(os::LastError(), os::error::SharingViolation);
}

TEST(OsLock, ConflictsAcrossOpeningsButNotAcrossDuplicates) {
    TempFile t;
    // Two openings of one file in one process, which must still exclude each other's locks.
    AHandle a(Open(t.path)), b(Open(t.path));
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    // Offset 100 with length 12 covers bytes 100 to 111.
    ASSERT_TRUE(os::LockFile(a.Get(), 100, 0, 12, 0));
    // Every byte of the range is held, the bytes around it are free.
    struct Probe {
        uint32_t offset;
        bool free;
    } probes[] = {{99, true}, {100, false}, {111, false}, {112, true}};
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.offset);
        bool got = os::LockFile(b.Get(), p.offset, 0, 1, 0);
        EXPECT_EQ(got, p.free);
        // A lock that was granted is released at once, so it does not disturb the later steps.
        if (got)
            EXPECT_TRUE(os::UnlockFile(b.Get(), p.offset, 0, 1, 0));
        else
            EXPECT_EQ(os::LastError(), os::error::LockViolation);
    }
    // A duplicate shares the locks of its original, so it can release them.
    AHandle dup(os::DuplicateHandle(a.Get()));
    ASSERT_TRUE(dup.IsValid());
    EXPECT_TRUE(os::UnlockFile(dup.Get(), 100, 0, 12, 0));
    // Succeeds only if the release through the duplicate freed the range held by the original.
    EXPECT_TRUE(os::LockFile(b.Get(), 100, 0, 12, 0));
    // Ranges high in the 4 GiB space (the engine's to-the-end locks) work as well.
    EXPECT_TRUE(os::LockFile(a.Get(), 0x1000, 0, 0xFFFFEFFF, 0));
    // 0x1000 + 0xFFFFEFFF is 0xFFFFFFFF, so the last byte held is 0xFFFFFFFE and the next one is
    // free.
    EXPECT_FALSE(os::LockFile(b.Get(), 0xFFFFFFFE, 0, 1, 0));
    EXPECT_TRUE(os::LockFile(b.Get(), 0xFFFFFFFF, 0, 1, 0));
}

// TryEnter by the holder must succeed as Enter would, and both count as entries to be left.
TEST(OsCriticalSection, IsRecursive) {
    os::CriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
}

TEST(OsCriticalSection, OtherThreadsWaitUntilTheLastLeave) {
    os::CriticalSection cs;
    // The attempt needs a thread of its own, since this one would merely re-enter. It gives back
    // what it took, and the join comes before got is read.
    auto otherEnters = [&cs] {
        bool got = false;
        std::thread other([&] {
            got = cs.TryEnter();
            if (got)
                cs.Leave();
        });
        other.join();
        return got;
    };
    cs.Enter();
    cs.Enter();
    // This is the third entry, so the section is free only after three leaves.
    EXPECT_TRUE(cs.TryEnter());
    EXPECT_FALSE(otherEnters());
    cs.Leave();
    cs.Leave();
    EXPECT_FALSE(otherEnters()) << "still held once";
    cs.Leave();
    EXPECT_TRUE(otherEnters());
    // And the other way round: held by another thread, this one waits for it.
    std::atomic<int> step(0);
    std::thread holder([&] {
        cs.Enter();
        cs.Enter();
        // Tells the main thread that the section is held twice; 2 is its answer that it has tried
        // and failed.
        step = 1;
        while (step != 2)
            os::Sleep(1);
        cs.Leave();
        // Still held once here, which gives the main thread time to reach Enter and wait.
        os::Sleep(50);
        cs.Leave();
    });
    while (step != 1)
        os::Sleep(1);
    // With the holder waiting for step 2, the section is surely held at this point.
    EXPECT_FALSE(cs.TryEnter());
    step = 2;
    cs.Enter(); // returns once the holder has left both times
    cs.Leave();
    holder.join();
}

TEST(OsTime, SystemTimeIsAFileTimeOfNow) {
    uint64_t t = os::SystemTimeAsFileTime();
    // 2020-01-01 and 2200-01-01 in FILETIME ticks.
    EXPECT_GT(t, 132223104000000000ULL);
    EXPECT_LT(t, 189027936000000000ULL);
}

TEST(OsPaths, TempFileNamesAreNewFilesWithThePrefix) {
    std::string dir = os::TempDirectory();
    ASSERT_FALSE(dir.empty());
    char last = dir.back();
    // Either separator is accepted, so the test suits both platforms.
    EXPECT_TRUE(last == '/' || last == '\\');
    // The first file is still there when the second name is asked for, so the two must differ.
    std::string a = os::TempFileName(dir.c_str(), "KXLONG"), b = os::TempFileName(dir.c_str(), "KXLONG");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // Only the first three characters of the prefix appear in the name.
    EXPECT_EQ(a.compare(0, dir.size() + 3, dir + "KXL"), 0) << a;
    AHandle h(Open(a));
    EXPECT_TRUE(h.IsValid());
    // Starts at 1, so a 0 afterwards was written by the call.
    uint64_t size = 1;
    EXPECT_TRUE(os::GetFileSize(h.Get(), &size));
    EXPECT_EQ(size, 0u);
    h.Close();
    os::RemoveFile(a.c_str());
    os::RemoveFile(b.c_str());
}

TEST(OsPaths, FullPathIsAbsoluteAndFoldsDots) {
    // "y/.." cancels out and "." is dropped, leaving x/z.txt below the current directory. The file
    // need not exist.
    std::string full = os::FullPath("x/./y/../z.txt");
    ASSERT_FALSE(full.empty());
    EXPECT_NE(full.find("x"), std::string::npos);
    EXPECT_EQ(full.find("./"), std::string::npos);
    EXPECT_EQ(full.substr(full.size() - 5), "z.txt");
    EXPECT_EQ(full.find(".."), std::string::npos);
    EXPECT_FALSE(os::ModulePath(nullptr).empty());
}

TEST(OsPaths, NamesCompareIgnoringCase) {
    EXPECT_TRUE(os::SameNameIgnoringCase("Stars.KX", "sTARS.kx"));
    // A null name equals an empty one.
    EXPECT_TRUE(os::SameNameIgnoringCase("", nullptr));
    EXPECT_FALSE(os::SameNameIgnoringCase("stars", "stars."));
    // Punctuation counts: the hyphen is not skipped.
    EXPECT_FALSE(os::SameNameIgnoringCase("a-b", "ab"));
#ifdef _WIN32
    // The literals are split because a hex escape takes in every hex digit after it, and the E or
    // e that follows is one.
    EXPECT_TRUE(os::SameNameIgnoringCase("DONN\xC9"
                                         "ES",
                                         "donn\xE9"
                                         "es"));
    // One letter is not equal to the two it may be written as.
    EXPECT_FALSE(os::SameNameIgnoringCase("Stra\xDF"
                                          "e",
                                          "Strasse"));
#endif
}

TEST(OsFind, FindsFilesByPatternAndReportsDirectories) {
    TempFile t;
    os::FindData d;
    // Without wildcards the pattern matches just the one name, so the FindNext below finds
    // nothing.
    os::Handle s = os::FindFirst(t.path.c_str(), &d);
    ASSERT_NE(s, os::kInvalidHandle);
    EXPECT_EQ(d.attributes & os::kAttributeDirectory, 0u);
    // The found name comes without its directory, so it must equal the tail of the path.
    EXPECT_EQ(t.path.substr(t.path.size() - d.name.size()), d.name);
    EXPECT_FALSE(os::FindNext(s, &d));
    EXPECT_TRUE(os::FindClose(s));

    std::string dir = t.path + "-dir";
    ASSERT_TRUE(os::MakeDirectory(dir.c_str()));
    s = os::FindFirst(dir.c_str(), &d);
    ASSERT_NE(s, os::kInvalidHandle);
    EXPECT_NE(d.attributes & os::kAttributeDirectory, 0u);
    os::FindClose(s);
    EXPECT_TRUE(os::RemoveEmptyDirectory(dir.c_str()));
    // A search that finds nothing gives no handle, so there is none to close.
    EXPECT_EQ(os::FindFirst((t.path + "-none*").c_str(), &d), os::kInvalidHandle);
}

TEST(OsFaults, APlanFailsTheNthCallOfItsKindOnlyWhileItLives) {
    TempFile t;
    AHandle h(Open(t.path));
    ASSERT_TRUE(h.IsValid());
    // Starts at 99, so that a count read later must have been set by a call.
    uint32_t done = 99;
    {
        os::FaultPlan plan(os::Fault::Write, 2, os::error::DiskFull);
        EXPECT_TRUE(os::WriteFile(h.Get(), "ab", 2, &done));
        char buffer[4];
        EXPECT_TRUE(os::ReadFile(h.Get(), buffer, sizeof buffer, &done)); // another kind: not counted
        // The second write under the plan; the read between does not count.
        EXPECT_FALSE(os::WriteFile(h.Get(), "cd", 2, &done));
        EXPECT_EQ(os::LastError(), os::error::DiskFull);
        EXPECT_EQ(done, 0u);
        // The plan fails one call only, so the third write goes through and brings the count to 3.
        EXPECT_TRUE(os::WriteFile(h.Get(), "ef", 2, &done));
        EXPECT_EQ(plan.Calls(), 3u);
        EXPECT_TRUE(plan.Met());
    }
    EXPECT_TRUE(os::WriteFile(h.Get(), "gh", 2, &done));
    uint64_t size = 0;
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    // "ab", "ef" and "gh" make 6 bytes.
    EXPECT_EQ(size, 6u); // the failed write wrote nothing

    // A short write stops at the end of the file and says so only through the count.
    uint64_t at = 0;
    // Two bytes before the end of the 6-byte file, so the short write below has room for two of
    // its six.
    ASSERT_TRUE(os::SetFilePointer(h.Get(), 4, os::kBegin, &at));
    {
        os::FaultPlan plan(os::Fault::ShortWrite, 1, 0);
        EXPECT_TRUE(os::WriteFile(h.Get(), "ijklmn", 6, &done));
        EXPECT_EQ(done, 2u);
        EXPECT_TRUE(os::WriteFile(h.Get(), "op", 2, &done)); // only the first was due
        // "op" lands at 6, after the two bytes written, and lengthens the file to 8.
        EXPECT_EQ(done, 2u);
    }
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    EXPECT_EQ(size, 8u);

    // Each code is passed to the plan and must come back as the last error, whatever the call
    // would have reported by itself.
    const struct {
        os::Fault kind;
        uint32_t code;
    } kinds[] = {{os::Fault::SetEnd, os::error::DiskFull},       {os::Fault::Lock, os::error::LockViolation},
                 {os::Fault::Unlock, os::error::NotLocked},      {os::Fault::Flush, os::error::AccessDenied},
                 {os::Fault::Open, os::error::SharingViolation}, {os::Fault::Delete, os::error::AccessDenied},
                 {os::Fault::Rename, os::error::AccessDenied}};
    for (const auto &k : kinds) {
        // A fresh plan for each kind, gone before the next pass begins.
        os::FaultPlan plan(k.kind, 1, k.code);
        bool ok = true;
        switch (k.kind) {
        case os::Fault::SetEnd:
            ok = os::SetEndOfFile(h.Get());
            break;
        case os::Fault::Lock:
            ok = os::LockFile(h.Get(), 0, 0, 1, 0);
            break;
        case os::Fault::Unlock:
            ok = os::UnlockFile(h.Get(), 0, 0, 1, 0);
            break;
        case os::Fault::Flush:
            ok = os::FlushFileBuffers(h.Get());
            break;
        case os::Fault::Open:
            ok = os::OpenFile(t.path.c_str(), os::kGenericRead, kShareAll, os::kOpenExisting, 0) != os::kInvalidHandle;
            break;
        case os::Fault::Delete:
            ok = os::RemoveFile(t.path.c_str());
            break;
        // Only Rename is left for this branch.
        default:
            // The fault must strike before anything moves, as the file is still needed under its
            // name.
            ok = os::RenameReplacing(t.path.c_str(), (t.path + ".r").c_str());
            break;
        }
        EXPECT_FALSE(ok) << static_cast<int>(k.kind);
        EXPECT_EQ(os::LastError(), k.code) << static_cast<int>(k.kind);
    }
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    EXPECT_EQ(size, 8u);
}

TEST(OsFiles, RenameReplacingMovesOverAnExistingFileButNotOverADirectory) {
    TempFile a, b;
    {
        AHandle h(Open(a.path));
        uint32_t done = 0;
        ASSERT_TRUE(os::WriteFile(h.Get(), "new", 3, &done));
    }
    ASSERT_TRUE(os::RenameReplacing(a.path.c_str(), b.path.c_str()));
    // The old name must be gone: the file was moved, not copied.
    EXPECT_EQ(os::OpenFile(a.path.c_str(), os::kGenericRead, kShareAll, os::kOpenExisting, 0), os::kInvalidHandle);
    AHandle h(os::OpenFile(b.path.c_str(), os::kGenericRead, kShareAll, os::kOpenExisting, 0));
    uint64_t size = 0;
    ASSERT_TRUE(os::GetFileSize(h.Get(), &size));
    // The three bytes of "new" show that the empty target was replaced.
    EXPECT_EQ(size, 3u);
    h.Close();
    std::string dir = os::TempDirectory();
    // The trailing separator is cut off, so the target is the directory's plain name.
    EXPECT_FALSE(os::RenameReplacing(b.path.c_str(), dir.substr(0, dir.size() - 1).c_str()));
    EXPECT_EQ(os::LastError(), os::error::AccessDenied);
#ifndef _WIN32
    // A file without write permission stands for a read-only one: it is not replaced.
    TempFile c;
    // Clears every write bit, which RenameReplacing reads as read-only.
    ASSERT_EQ(::chmod(c.path.c_str(), 0444), 0);
    EXPECT_FALSE(os::RenameReplacing(b.path.c_str(), c.path.c_str()));
    EXPECT_EQ(os::LastError(), os::error::AccessDenied);
#endif
    // Neither refused rename may have moved the source.
    EXPECT_TRUE(os::RemoveFile(b.path.c_str())); // still there
}
