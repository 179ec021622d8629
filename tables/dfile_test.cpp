#include "tables/dfile.h"

#include "appframe/vtapp/boxrecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kReadWrite = os::kGenericRead | os::kGenericWrite;
constexpr uint32_t kShareAll = os::kShareRead | os::kShareWrite;

// A temporary file of `size` bytes, opened shared for reading and writing; removed at the end.
struct TestFile {
    explicit TestFile(int64_t size = 0) : path(os::TempFileName(os::TempDirectory().c_str(), "DFT")) {
        file.reset(DFile::Open(path.c_str(), kReadWrite, kShareAll, os::kOpenExisting));
        if (file && size)
            file->Truncate(size);
    }
    ~TestFile() {
        file.reset();
        os::RemoveFile(path.c_str());
        os::RemoveFile((path + ".started").c_str());
    }
    std::string path;
    std::unique_ptr<DFile> file;
};

bool Exists(const std::string &path) {
    os::FindData d;
    os::Handle s = os::FindFirst(path.c_str(), &d);
    if (s == os::kInvalidHandle)
        return false;
    os::FindClose(s);
    return true;
}

// The probe program sits beside this test program.
std::string ProbeProgram() {
    std::string self = os::ModulePath(nullptr);
    size_t cut = self.find_last_of("/\\");
    bool exe = self.size() > 4 && self.compare(self.size() - 4, 4, ".exe") == 0;
    return self.substr(0, cut + 1) + "tables_lockprobe" + (exe ? ".exe" : "");
}

// Which of the ranges another process finds free: bit i for range i.
uint32_t ProbeFromAnotherProcess(const std::string &path, const std::vector<std::pair<uint32_t, uint32_t>> &ranges) {
    std::vector<std::string> argv = {ProbeProgram(), "probe", path};
    for (const auto &r : ranges) {
        argv.push_back(std::to_string(r.first));
        argv.push_back(std::to_string(r.second));
    }
    os::Handle p = os::StartProcess(argv);
    EXPECT_NE(p, os::kInvalidHandle) << argv[0];
    if (p == os::kInvalidHandle)
        return 0xDEAD;
    uint32_t code = 0;
    if (!os::WaitProcess(p, 60000, &code)) {
        os::KillProcess(p);
        ADD_FAILURE() << "probe did not end";
    }
    return code;
}

} // namespace

TEST(DFile, ReadsWritesSeeksAndTruncates) {
    TestFile t;
    ASSERT_TRUE(t.file);
    DFile &f = *t.file;
    EXPECT_EQ(f.Write("0123456789", 10), 10u);
    EXPECT_EQ(f.Position(), 10);
    EXPECT_EQ(f.Seek(-4, os::kEnd), 6);
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 4u); // short at the end of the file
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(f.Seek(-1), -1);
    EXPECT_EQ(f.Truncate(4), 4);
    EXPECT_EQ(f.Truncate(4096), 4096);
    EXPECT_EQ(f.Size(), 4096);
    EXPECT_NE(f.WriteTime(), RealTime::Never);
    EXPECT_TRUE(f.Flush());
    EXPECT_STREQ(f.DisplayName().c_str(), t.path.c_str());
}

TEST(DFile, FailedReadOrWriteRaisesFalse) {
    TestFile t(16);
    std::unique_ptr<DFile> writeOnly(DFile::Open(t.path.c_str(), os::kGenericWrite, kShareAll, os::kOpenExisting));
    ASSERT_TRUE(writeOnly);
    char buffer[4];
    try {
        writeOnly->Read(buffer, sizeof buffer);
        ADD_FAILURE() << "no exception";
    } catch (bool b) {
        EXPECT_FALSE(b);
    }
    std::unique_ptr<DFile> readOnly(DFile::Open(t.path.c_str(), os::kGenericRead, kShareAll, os::kOpenExisting));
    ASSERT_TRUE(readOnly);
    EXPECT_THROW(readOnly->Write("x", 1), bool);
    EXPECT_THROW(readOnly->Truncate(0), bool);
}

TEST(DFileLock, RangesFollowTheEndOfFileAndToTheEndRules) {
    struct Case {
        const char *what;
        int64_t fileSize, offset;
        uint32_t length;
        uint32_t low, high, count; // the range locked
    } cases[] = {
        {"12 bytes inside the file", 1000, 292, 12, 292, 0, 12},
        {"at the end of the file", 1000, 1000, 12, 0, 0, 0xFFFFFFFF},
        {"beyond the end of the file", 1000, 5000, 1, 0, 0, 0xFFFFFFFF},
        {"to the end", 0x2000, 0x1000, DFile::kToTheEnd, 0x1000, 0, 0xFFFFEFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestFile t(c.fileSize);
        ASSERT_TRUE(t.file);
        iref<FileLocker> lock = t.file->Lock(c.offset, c.length);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->OffsetLow(), c.low);
        EXPECT_EQ(lock->OffsetHigh(), c.high);
        EXPECT_EQ(lock->LengthLow(), c.count);
        EXPECT_EQ(lock->LengthHigh(), 0u);
        EXPECT_EQ(lock->File(), t.file.get());
    }
}

TEST(DFileLock, AnotherProcessSeesExactlyTheLockedBytes) {
    struct Case {
        const char *what;
        int64_t fileSize, offset;
        uint32_t length;
        std::vector<std::pair<uint32_t, uint32_t>> probes;
        uint32_t freeWhileHeld; // bit i: probe i free
    } cases[] = {
        {"12 bytes at 292", 1000, 292, 12, {{291, 1}, {292, 1}, {303, 1}, {304, 1}}, 0b1001},
        {"at the end: the whole file",
         1000,
         1000,
         12,
         {{0, 1}, {999, 1}, {5000, 1}, {0xFFFFFFFE, 1}, {0xFFFFFFFF, 1}},
         0b10000},
        {"to the end from 0x1000",
         0x2000,
         0x1000,
         DFile::kToTheEnd,
         {{0xFFF, 1}, {0x1000, 1}, {0xFFFFFFFE, 1}, {0xFFFFFFFF, 1}},
         0b1001},
    };
    // Held through a handle, or for a scope as the engine's record operations hold theirs.
    for (bool scoped : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (scoped ? ", scoped" : ", through a handle"));
            TestFile t(c.fileSize);
            ASSERT_TRUE(t.file);
            uint32_t allFree = (1u << c.probes.size()) - 1;
            {
                iref<FileLocker> lock;
                ScopedFileLock scope;
                if (scoped)
                    ASSERT_TRUE(t.file->Lock(c.offset, c.length, &scope));
                else
                    ASSERT_TRUE(lock = t.file->Lock(c.offset, c.length));
                EXPECT_EQ(ProbeFromAnotherProcess(t.path, c.probes), c.freeWhileHeld);
            }
            // Released with exactly the range it took: everything is free again.
            EXPECT_EQ(ProbeFromAnotherProcess(t.path, c.probes), allFree);
        }
}

TEST(DFileLock, WaitingProcessGetsTheRangeWhenItIsReleased) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    iref<FileLocker> lock = t.file->Lock(100, 10);
    ASSERT_TRUE(lock);
    os::Handle p = os::StartProcess({ProbeProgram(), "wait", t.path, "105", "1"});
    ASSERT_NE(p, os::kInvalidHandle);
    for (int i = 0; i < 3000 && !Exists(t.path + ".started"); ++i)
        os::Sleep(10);
    ASSERT_TRUE(Exists(t.path + ".started"));
    uint32_t code = 0;
    // While the range is held the other process keeps waiting...
    if (os::WaitProcess(p, 300, &code)) {
        ADD_FAILURE() << "the waiting process ended with " << code << " while the range was held";
        return;
    }
    // ...and gets it once it is released.
    lock = iref<FileLocker>();
    bool ended = os::WaitProcess(p, 30000, &code);
    if (!ended)
        os::KillProcess(p);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0u);
}

TEST(DFileLock, CountsLocksAndReleasesWithTheLastHandle) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    DFile &f = *t.file;
    EXPECT_EQ(f.LockCount(), 0u);
    iref<FileLocker> a = f.Lock(0, 10);
    iref<FileLocker> b = f.Lock(20, 10);
    EXPECT_EQ(f.LockCount(), 2u);
    {
        iref<FileLocker> copy = b;
        b = iref<FileLocker>();
        EXPECT_EQ(f.LockCount(), 2u); // a handle still holds it
        EXPECT_EQ(ProbeFromAnotherProcess(t.path, {{20, 1}}), 0u);
    }
    EXPECT_EQ(f.LockCount(), 1u);
    a = iref<FileLocker>();
    EXPECT_EQ(f.LockCount(), 0u);
}

TEST(DFileLock, OtherThreadsWaitForTheFilesSection) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    iref<FileLocker> held = t.file->Lock(0, 10);
    std::atomic<bool> got(false);
    std::thread other([&] {
        iref<FileLocker> mine = t.file->Lock(500, 10); // another range, but the same file's section
        got = true;
    });
    os::Sleep(100);
    EXPECT_FALSE(got);
    held = iref<FileLocker>();
    other.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(t.file->LockCount(), 0u);
}

TEST(DFileLock, AScopedLockCountsAndHoldsTheSectionUntilReleased) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    std::atomic<bool> got(false);
    std::thread other;
    {
        ScopedFileLock lock;
        EXPECT_FALSE(lock.Held());
        ASSERT_TRUE(t.file->Lock(0, 10, &lock));
        EXPECT_TRUE(lock.Held());
        EXPECT_EQ(t.file->LockCount(), 1u);
        other = std::thread([&] {
            iref<FileLocker> mine = t.file->Lock(500, 10); // another range, but the same file's section
            got = true;
        });
        os::Sleep(100);
        EXPECT_FALSE(got);
        lock.Release();
        EXPECT_FALSE(lock.Held());
        other.join();
        EXPECT_TRUE(got);
        EXPECT_EQ(t.file->LockCount(), 0u);
        lock.Release(); // nothing held: nothing happens, here or at the end of the scope
    }
    EXPECT_EQ(t.file->LockCount(), 0u);
    EXPECT_EQ(ProbeFromAnotherProcess(t.path, {{0, 1}, {500, 1}}), 0b11u);
}

TEST(DFileLock, AScopedLockFailsAsAHandleDoes) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    BoxRecorder boxes;
    {
        ScopedFileLock lock;
        ASSERT_TRUE(t.file->Lock(10, 2, &lock));
        t.file->Handle().Close();
    } // the unlock fails on the closed handle
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.rfind("UnlockFile returns ", 0), 0u) << boxes.boxes[0].text;
    EXPECT_EQ(t.file->LockCount(), 1u); // not released, so not counted down
    ScopedFileLock again;
    EXPECT_FALSE(t.file->Lock(10, 2, &again));
    EXPECT_FALSE(again.Held());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text.rfind("LockFile returns ", 0), 0u) << boxes.boxes[1].text;
    // The failed lock left the section: another thread takes the file's section at once.
    bool entered = false;
    std::thread other([&] {
        entered = t.file->Section().TryEnter();
        if (entered)
            t.file->Section().Leave();
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(DFileLock, UnexpectedFailuresShowTheDebugBox) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    BoxRecorder boxes;
    iref<FileLocker> lock = t.file->Lock(10, 2);
    ASSERT_TRUE(lock);
    t.file->Handle().Close();
    lock = iref<FileLocker>(); // the unlock fails on the closed handle
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const BoxRecorder::Box &unlock = boxes.boxes[0];
    EXPECT_EQ(unlock.caption, "Vantor Tables debug");
    EXPECT_EQ(unlock.owner, nullptr);
    EXPECT_NE(unlock.type & box::SystemModal, 0u);
    EXPECT_EQ(unlock.text.rfind("UnlockFile returns ", 0), 0u) << unlock.text;
    std::string tail = " on handle xFFFFFFFF (OffsetLow:xa, OffsetHigh:x0, NumberLow:x2, NumberHigh:x0)";
    ASSERT_GT(unlock.text.size(), tail.size());
    EXPECT_EQ(unlock.text.substr(unlock.text.size() - tail.size()), tail);
    EXPECT_EQ(t.file->LockCount(), 1u); // not released, so not counted down

    EXPECT_FALSE(t.file->Lock(10, 2)); // the size is unknown too: the whole file is asked for
    ASSERT_EQ(boxes.boxes.size(), 2u);
    const std::string &text = boxes.boxes[1].text;
    EXPECT_EQ(text.rfind("LockFile returns ", 0), 0u) << text;
    tail = " on " + t.path + " (OffsetLow:x0, OffsetHigh:x0, NumberLow:xffffffff, NumberHigh:x0)";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(boxes.boxes[1].caption, "Vantor Tables debug");
}

TEST(DFile, TemporaryFileGoesWithItsObjectButNotWithDuplicatesInASet) {
    // The unique name stays taken while the test runs, so no other test process can make the file its own name
    // adds to, and its absence at the end is this file's going.
    const std::string held = os::TempFileName(os::TempDirectory().c_str(), "DFT"), path = held + "-t";
    os::Handle h = os::OpenFile(path.c_str(), kReadWrite, kShareAll, os::kCreateNew, os::kAttributeNormal);
    ASSERT_NE(h, os::kInvalidHandle);
    struct Release {
        std::string name;
        ~Release() { os::RemoveFile(name.c_str()); }
    } release{held};
    auto temp = std::make_unique<DFile>(path.c_str(), h, kReadWrite, kShareAll, "wanted.KTBL");
    EXPECT_TRUE(temp->IsTemporary());
    EXPECT_STREQ(temp->DisplayName().c_str(), "wanted.KTBL");

    // A plain duplicate of a temporary file is temporary too; one added to a set is not.
    std::unique_ptr<DFile> dup(temp->Duplicate());
    EXPECT_TRUE(dup->IsTemporary());
    EXPECT_STREQ(dup->DisplayName().c_str(), "wanted.KTBL");
    EXPECT_TRUE(dup->SetTemporary(false));
    dup.reset();
    EXPECT_TRUE(Exists(path));

    auto set = std::make_unique<Files>(), copy = std::make_unique<Files>();
    set->Add(*temp);
    copy->AddAll(*set);
    ASSERT_EQ(copy->Count(), 1u);
    EXPECT_FALSE((*set)[0].IsTemporary());
    EXPECT_FALSE((*copy)[0].IsTemporary());
    EXPECT_EQ((*set)[0].Access(), kReadWrite);
    EXPECT_STREQ((*set)[0].Path().c_str(), path.c_str());
    // The duplicates share the position of the one open file.
    EXPECT_EQ(temp->Write("abc", 3), 3u);
    EXPECT_EQ((*set)[0].Position(), 3);

    set.reset();
    copy.reset();
    EXPECT_TRUE(Exists(path));
    temp.reset();
    EXPECT_FALSE(Exists(path));
}

// Windows refuses a handle's lock of a range the same handle still holds: after an unlock that failed, the next
// lock of that range would wait for itself for ever. It releases the range first.
TEST(DFileLock, ARangeWhoseUnlockFailedIsReleasedBeforeItIsLockedAgain) {
    TestFile t(1000);
    ASSERT_TRUE(t.file);
    BoxRecorder boxes;
    {
        os::FaultPlan plan(os::Fault::Unlock, 1, os::error::NotLocked);
        iref<FileLocker> lock = t.file->Lock(292, 12);
        ASSERT_TRUE(lock);
    }
    ASSERT_EQ(boxes.boxes.size(), 1u); // the unlock's debug box
    EXPECT_EQ(t.file->LockCount(), 1u);
    EXPECT_EQ(ProbeFromAnotherProcess(t.path, {{292, 12}}), 0u); // still held
    {
        iref<FileLocker> again = t.file->Lock(290, 20);
        ASSERT_TRUE(again);
        EXPECT_EQ(t.file->LockCount(), 1u);
    }
    EXPECT_EQ(t.file->LockCount(), 0u);
    EXPECT_EQ(ProbeFromAnotherProcess(t.path, {{290, 20}}), 1u);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}
