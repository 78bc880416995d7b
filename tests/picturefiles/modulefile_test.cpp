/*
 * Tests opening a loadable module by folder and name, and loading it from the opened descriptor,
 * so that no other user can slip in a file of theirs. One test lays out folders, files and links
 * with chosen owners and modes, opens the module in a child running as the chosen user, and
 * compares the verdict and its reason. The other lets a child keep swapping a name while the
 * parent opens and loads, and a log tells which library was loaded. The fixture gives both a
 * folder in the build tree and skips them where that tree is itself refused.
 */
#include "picturefiles/modulefile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "child_process.h"
#include "temp_folder.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

using testing_support::inChild;
using testing_support::kNobody;
using testing_support::kOther;

// lchown changes a link itself and not what it leads to, which the cases with another user's link
// rely on. The group gets the same number as the owner.
void own(const fs::path& path, uid_t owner) {
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

void makeFolder(const fs::path& path, mode_t mode, uid_t owner) {
    fs::create_directories(path);
    own(path, owner);
    // The mode is set last and by chmod: the umask would cut bits from a mode given at creation,
    // and chown may clear the setgid bit.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void copyFile(const fs::path& from, const fs::path& to, mode_t mode, uid_t owner) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    own(to, owner);
    ASSERT_EQ(::chmod(to.c_str(), mode), 0) << to;
}

// Folders for the tests below the test program's own, in the build tree: /tmp, where any user
// may write, is a place modules are never loaded from.
class ModuleFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        const fs::path here = fs::read_symlink("/proc/self/exe", error).parent_path();
        std::string pattern = (here / "module-test-XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr) {
            GTEST_SKIP() << "no folder for the test beside " << here;
        }
        // Set only once the folder exists, since TearDown, which also runs after a skip, removes
        // whatever this names.
        m_base = pattern;
        // mkdtemp makes the folder 0700; children running as other users must be able to pass
        // through it.
        ASSERT_EQ(::chmod(m_base.c_str(), 0755), 0);
        // An empty file is enough to show whether the folders above are accepted at all; if they
        // are not, cases that expect an opened module could not pass, whatever their layout.
        testing_support::writeFile(m_base / "probe", "");
        const ModuleFile probe = openModuleFile(m_base, "probe");
        if (probe.found != ModuleFile::Found::Opened) {
            GTEST_SKIP() << "the build tree is where others may change it: " << probe.refusal;
        }
        ::close(probe.fd);
        m_root = ::geteuid() == 0;
    }
    void TearDown() override {
        if (!m_base.empty()) {
            std::error_code ignored;
            fs::remove_all(m_base, ignored);
        }
    }

    fs::path m_base;
    bool m_root = false;
    const fs::path m_module = QUORLEN_TEST_MODULE;
    const fs::path m_decoy = QUORLEN_TEST_DECOY;
};

// 0 opened, 1 refused with `refusal` in the reason, 2 missing, 3 refused otherwise.
int outcome(const fs::path& folder, const std::string& name, const std::string& refusal) {
    const ModuleFile file = openModuleFile(folder, name);
    switch (file.found) {
        case ModuleFile::Found::Opened:
            ::close(file.fd);
            return 0;
        case ModuleFile::Found::Missing:
            return 2;
        case ModuleFile::Found::Refused:
            // An empty `refusal` would be found in any text, so it is ruled out here; otherwise a
            // case that expects no refusal would get 1 for every reason.
            if (file.refusal.find(refusal) != std::string::npos && !refusal.empty()) {
                return 1;
            }
            std::fprintf(stderr, "refused: %s\n", file.refusal.c_str());
            return 3;
    }
    return 3;
}

TEST_F(ModuleFileTest, OnlyFilesAndFoldersOfRootOrTheUserThatNoOneElseMayWriteAreOpened) {
    // The values are those outcome() returns; its 3 has no name here, so a refusal for the wrong
    // reason fails whatever the case expects.
    enum Expect { kOpened = 0, kRefused = 1, kMissing = 2 };
    struct Case {
        const char* what;
        bool needsRoot;
        uid_t runner;  // 0 stands for whoever runs the test
        // Lays the case out under `at`; the module is looked for as `at`/modules/mod.so.
        std::function<void(const fs::path& at)> layOut;
        Expect expect;
        std::string refusal;  // a part of the reason, with "@" for the case's folder
    };
    const fs::path module = m_module;
    auto modules = [](const fs::path& at) { return at / "modules"; };
    auto plain = [&](mode_t folderMode, mode_t fileMode, uid_t folderOwner, uid_t fileOwner) {
        // Captured by value, since the layout is run after the arguments of `plain` are gone.
        return [=](const fs::path& at) {
            makeFolder(at / "modules", folderMode, folderOwner);
            copyFile(module, at / "modules/mod.so", fileMode, fileOwner);
        };
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"the user's module in the user's folder", false, 0, plain(0755, 0755, me, me), kOpened,
         ""},
        {"a file its group may write", false, 0, plain(0755, 0775, me, me), kRefused,
         "others may write to @/modules/mod.so (mode 0775)"},
        {"a file anyone may write", false, 0, plain(0755, 0757, me, me), kRefused,
         "others may write to @/modules/mod.so (mode 0757)"},
        {"a file of another user", true, 0, plain(0755, 0755, 0, kNobody), kRefused,
         "@/modules/mod.so belongs to another user (uid 65534)"},
        {"a folder of another user", true, 0, plain(0755, 0755, kNobody, 0), kRefused,
         "@/modules belongs to another user (uid 65534)"},
        {"a team's folder (group-writable, setgid)", false, 0, plain(02775, 0755, me, me), kRefused,
         "others may write to @/modules (mode 2775)"},
        // No one else may rename or remove what is in a sticky folder (/tmp): what the user
        // has there is theirs, what another user put there is not.
        {"the user's folder below a sticky folder anyone may write", false, 0,
         [&](const fs::path& at) {
             makeFolder(at, 01777, me);
             plain(0755, 0755, me, me)(at);
         },
         kOpened, ""},
        {"another user's folder below a sticky folder", true, 0,
         [&](const fs::path& at) {
             makeFolder(at, 01777, me);
             plain(0755, 0755, kNobody, 0)(at);
         },
         kRefused, "@/modules belongs to another user (uid 65534)"},
        {"another user's link below a sticky folder, to the user's folder", true, 0,
         [&](const fs::path& at) {
             makeFolder(at, 01777, me);
             // The link leads to a good folder outside the case's own: for case8 it is
             // case8-mine/modules. Only the link belongs to the other user, so the refusal has to
             // come from the link and names it, not its target.
             plain(0755, 0755, me, me)(at.parent_path() / (at.filename().string() + "-mine"));
             fs::create_symlink(at.parent_path() / (at.filename().string() + "-mine/modules"),
                                at / "modules");
             own(at / "modules", kNobody);
         },
         kRefused, "@/modules belongs to another user (uid 65534)"},
        {"a sticky file anyone may write", false, 0, plain(0755, 01757, me, me), kRefused,
         "others may write to @/modules/mod.so (mode 1757)"},
        {"a link to the module", false, 0,
         [&](const fs::path& at) {
             makeFolder(at / "modules", 0755, me);
             fs::create_symlink(module, at / "modules/mod.so");
         },
         kRefused, "@/modules/mod.so is a link"},
        {"a pipe", false, 0,
         [&](const fs::path& at) {
             makeFolder(at / "modules", 0755, me);
             // Nothing opens the other end, so a plain blocking open for reading would hang here.
             // Mode 0644 leaves the file type as the only reason to refuse.
             ASSERT_EQ(::mkfifo((at / "modules/mod.so").c_str(), 0644), 0);
         },
         kRefused, "@/modules/mod.so is not a regular file"},
        {"no module, below a folder anyone may write", false, 0,
         [&](const fs::path& at) { makeFolder(at / "modules", 0777, me); }, kMissing, ""},
        {"the folder a link, in a checked folder, to a good one", false, 0,
         [&](const fs::path& at) {
             plain(0755, 0755, me, me)(at / "real");
             fs::create_symlink("real/modules", at / "modules");
         },
         kOpened, ""},
        {"the folder a link to another user's folder", true, 0,
         [&](const fs::path& at) {
             plain(0755, 0755, kNobody, 0)(at / "theirs");
             fs::create_symlink(at / "theirs/modules", at / "modules");
         },
         kRefused, "@/theirs/modules belongs to another user (uid 65534)"},
        {"a folder link made by another user in the user's folder", true, 0,
         [&](const fs::path& at) {
             plain(0755, 0755, me, me)(at / "real");
             fs::create_symlink("real/modules", at / "modules");
             // No other user may change names in the case's 0755 folder, so who owns a link there
             // makes no difference, unlike in the sticky folder above, where anyone may add one.
             own(at / "modules", kNobody);
         },
         kOpened, ""},
        {"root's module, run by a user", true, kNobody, plain(0755, 0755, 0, 0), kOpened, ""},
        {"the user's module in root's folder", true, kNobody, plain(0755, 0755, 0, kNobody),
         kOpened, ""},
        {"the user's folder, root's module", true, kNobody, plain(0755, 0755, kNobody, 0), kOpened,
         ""},
        {"a third user's module, run by a user", true, kNobody, plain(0755, 0755, 0, kOther),
         kRefused, "@/modules/mod.so belongs to another user (uid 65533)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !m_root) {
            continue;  // other users' files can only be made as root
        }
        const fs::path at = m_base / ("case" + std::to_string(n++));
        fs::create_directory(at);
        ASSERT_EQ(::chmod(at.c_str(), 0755), 0);
        c.layOut(at);
        std::string refusal = c.refusal;
        // For case1, `@/modules/mod.so` becomes case1/modules/mod.so below `m_base`, so that the
        // reason must name the very file or folder at fault.
        if (const auto folder = refusal.find('@'); folder != std::string::npos) {
            refusal.replace(folder, 1, at.string());
        }
        const uid_t runner = c.runner != 0 ? c.runner : me;
        // Only the opening runs as `runner`, in a child, so the test keeps the rights it needs to
        // lay out the next case and to clean up.
        EXPECT_EQ(inChild(runner, [&] { return outcome(modules(at), "mod.so", refusal); }),
                  c.expect);
    }
}

// What the race below counts.
struct Tally {
    int loaded = 0;   // loads of the file that was opened
    int refused = 0;  // refusals, and the name not there yet
    // Set by refusals only; a missing name is counted in `refused` but leaves this as it was.
    std::string lastRefusal;
};

// The marks in the loading log: 'g' for the module, 'd' for the decoy.
std::size_t marks(const fs::path& log, char mark) {
    const std::string text = testing_support::readFile(log);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), mark));
}

// While another process swaps what `place`/mod.so leads to, as fast as it can, loads it
// `attempts` times as the program does, unloading it after each load so that the next one reads
// the file again.
Tally loadWhileSwapped(const fs::path& place, int attempts, pid_t swapper) {
    Tally tally;
    for (int i = 0; i < attempts; ++i) {
        const ModuleFile file = openModuleFile(place, "mod.so");
        if (file.found != ModuleFile::Found::Opened) {
            ++tally.refused;
            if (file.found == ModuleFile::Found::Refused) {
                tally.lastRefusal = file.refusal;
            }
            continue;
        }
        std::string error;
        // Loading goes by the descriptor, which stays on the file that was opened however often
        // the name is swapped afterwards. A null handle counts neither as loaded nor as refused.
        void* handle = loadModuleFile(file.fd, error);
        if (handle != nullptr) {
            ++tally.loaded;
            ::dlclose(handle);
        }
        ::close(file.fd);
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    // The swapper loops for ever, so it has been killed and reaped by now; it changes nothing once
    // the counts are returned.
    return tally;
}

// A child, as user `uid`, that keeps putting `first` and `second` in turn at `name`: each a
// link made beside it and renamed over it when `links`, else a hard link of the file.
pid_t startSwapping(uid_t uid, const fs::path& name, const fs::path& first, const fs::path& second,
                    bool links) {
    const std::string at = name.string();
    const std::string spare = name.string() + ".next";
    const std::string one = first.string();
    const std::string two = second.string();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would fail.
        if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(99);
        }
        for (bool turn = false;; turn = !turn) {
            const char* to = turn ? one.c_str() : two.c_str();
            ::unlink(spare.c_str());
            // rename replaces the name in one step, so once it is there it leads to one file or
            // the other and is never absent in between. The spare is unlinked first because
            // symlink and link fail on a name that exists.
            if ((links ? ::symlink(to, spare.c_str()) : ::link(to, spare.c_str())) == 0) {
                (void)::rename(spare.c_str(), at.c_str());
            }
        }
    }
    return child;
}

TEST_F(ModuleFileTest, ANameSwappedWhileLoadingNeverLoadsTheDecoy) {
    const uid_t me = ::geteuid();
    const fs::path log = m_base / "loaded.log";
    ASSERT_EQ(::setenv("QUORLEN_TEST_MODULE_LOG", log.c_str(), 1), 0);
    struct Case {
        const char* what;
        bool needsRoot;
        uid_t swapper;
        // Lays the case out under `at`, with the place to load from and what to swap there.
        std::function<void(const fs::path& at)> layOut;
        // `place` is the folder handed to openModuleFile and `name` is what gets swapped; they are
        // the same when the folder is itself the link, as with `modules`.
        fs::path place, name, first, second;  // relative to the case's folder
        bool links;
        bool loads;  // whether the module itself is ever loaded
        std::string refusal;
    };
    const fs::path module = m_module;
    const fs::path decoy = m_decoy;
    // The decoy is one that the check refuses: anyone may write it.
    auto goodAndDecoy = [&](const fs::path& folder) {
        makeFolder(folder, 0755, me);
        copyFile(module, folder / "good.so", 0755, me);
        // A hard link shares the file's owner and mode, so the decoy stays 0757 when it is renamed
        // over mod.so.
        copyFile(decoy, folder / "decoy.so", 0757, me);
    };
    const Case cases[] = {
        {"the name a link, turned between the module and the decoy", false, me, goodAndDecoy, "",
         "mod.so", "good.so", "decoy.so", true, false, "is a link"},
        {"the name a file, the module and the decoy renamed over it in turn", false, me,
         goodAndDecoy, "", "mod.so", "good.so", "decoy.so", false, true, ""},
        {"the folder a link, turned between the module's folder and the decoy's", false, me,
         [&](const fs::path& at) {
             makeFolder(at / "good", 0755, me);
             copyFile(module, at / "good/mod.so", 0755, me);
             makeFolder(at / "bad", 0757, me);
             // Here the file's own mode is good and only its folder, 0757, is to be refused.
             // Checking one folder and then opening through the turned link would therefore load
             // the decoy.
             copyFile(decoy, at / "bad/mod.so", 0755, me);
             fs::create_symlink("good", at / "modules");
         },
         "modules", "modules", "good", "bad", true, true, ""},
        {"another user's folder in a shared one, its link turned by them", true, kNobody,
         [&](const fs::path& at) {
             makeFolder(at / "shared", 01777, 0);
             makeFolder(at / "shared/theirs", 0755, kNobody);
             copyFile(module, at / "good.so", 0755, 0);
             copyFile(decoy, at / "shared/theirs/decoy.so", 0755, kNobody);
             // Even the good module must not load from here: the folder belongs to the swapper,
             // who decides what the name leads to. The swapped target `../../good.so` is read from
             // shared/theirs and leads to good.so in the case's folder.
             fs::create_symlink(at / "good.so", at / "shared/theirs/mod.so");
             own(at / "shared/theirs/mod.so", kNobody);
         },
         "shared/theirs", "shared/theirs/mod.so", "../../good.so", "decoy.so", true, false,
         "@/shared/theirs belongs to another user (uid 65534)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && me != 0) {
            continue;
        }
        const fs::path at = m_base / ("race" + std::to_string(n++));
        makeFolder(at, 0755, me);
        c.layOut(at);
        // Marks from the case before would be counted as this one's.
        fs::remove(log);
        // A link's target is read from where the link is; a hard link is made of the file.
        const pid_t swapper =
            startSwapping(c.swapper, at / c.name, c.links ? c.first : at / c.first,
                          c.links ? c.second : at / c.second, c.links);
        // This has to come before the loads: they end by killing `swapper`, and kill with -1
        // signals every process the user may signal.
        ASSERT_GT(swapper, 0);
        const Tally tally = loadWhileSwapped(at / c.place, 3000, swapper);
        EXPECT_EQ(marks(log, 'd'), 0u) << "the decoy was loaded; the module " << tally.loaded
                                       << " times, refused " << tally.refused << " times";
        // A run in which everything was refused would pass the check above without having tested
        // the race.
        if (c.loads) {
            EXPECT_GT(tally.loaded, 0) << "never loaded; refused: " << tally.lastRefusal;
        } else {
            EXPECT_EQ(tally.loaded, 0);
        }
        if (!c.refusal.empty()) {
            std::string refusal = c.refusal;
            if (const auto folder = refusal.find('@'); folder != std::string::npos) {
                refusal.replace(folder, 1, at.string());
            }
            EXPECT_NE(tally.lastRefusal.find(refusal), std::string::npos) << tally.lastRefusal;
        }
    }
    ::unsetenv("QUORLEN_TEST_MODULE_LOG");
}

}  // namespace
}  // namespace quorlen
