// What a start without a display prepares before any server runs: the
// owner-only secrets, the servers' arguments and the single-copy lock first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shell/headless.h"

namespace urbis::shell {
namespace {

// Checks, without running a server, what a start with no display prepares: files for secrets,
// random values, argument lists and the order of lock and display. The first test runs in
// RuntimeFolder, which redirects XDG_RUNTIME_DIR so that HeadlessFolder resolves inside a
// temporary folder. Rights drops the bits Qt reports for the current user, so an exact comparison
// covers owner, group and others alone. The other tests pass fixed strings or a lock of their own,
// and the display start is a lambda that records when it was called.
QFileDevice::Permissions Rights(const QString& path) {
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// The user's runtime folder pointed at a folder of the test's own.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    // Runs before m_dir is destroyed, so the variable stops naming the folder before the folder is
    // removed.
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

TEST_F(RuntimeFolder, SecretsGoToAnOwnerOnlyFolderAsOwnerOnlyFiles) {
    // A folder and a file left open to others by an earlier start are closed.
    const QString left = m_dir.filePath("urbis-display");
    ASSERT_TRUE(QDir().mkpath(left));
    // Set explicitly because the rights mkpath gives depend on the umask. This is 0705: open to
    // others, closed to the group.
    QFile::setPermissions(left, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString file = left + "/vnc-password";
    {
        // The inner scope closes the file, so "old" is on disk before the rights change and before
        // WriteOwnerOnly opens the same path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    // The name must equal the folder prepared above. Otherwise the checks would look at a fresh
    // folder and prove nothing about closing an open one.
    const QString folder = HeadlessFolder();
    ASSERT_EQ(folder, left);
    EXPECT_EQ(Rights(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(WriteOwnerOnly(file, "secret\n"));
    EXPECT_EQ(Rights(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole content is compared, so "old" must be replaced and not appended to.
    EXPECT_EQ(f.readAll(), QByteArray("secret\n"));
}

TEST(Headless, TheCookieFileHoldsOneEntryForAnyDisplay) {
    const QByteArray cookie = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // Fields of an Xauthority entry, lengths as big-endian 16-bit numbers: the wildcard family
    // ffff, an empty address, an empty display number, then name and cookie. 0012 is 18, the
    // letters in MIT-MAGIC-COOKIE-1, and 0010 is 16, the cookie's bytes, which makes 44 bytes in
    // all.
    const QByteArray expected = QByteArray::fromHex("ffff" "0000" "0000" "0012") + "MIT-MAGIC-COOKIE-1" +
                                QByteArray::fromHex("0010") + cookie;
    EXPECT_EQ(XAuthorityFile(cookie), expected);
}

TEST(Headless, SecretsAreRandom) {
    const QByteArray cookie = NewDisplayCookie(), password = NewVncPassword();
    EXPECT_EQ(cookie.size(), 16);
    EXPECT_NE(cookie, NewDisplayCookie());
    // Classic VNC authentication uses no more than eight characters of a password, so a longer one
    // would add nothing.
    ASSERT_EQ(password.size(), 8);
    EXPECT_NE(password, NewVncPassword());
    for (char c : password) EXPECT_TRUE(QChar::fromLatin1(c).isLetterOrNumber()) << c;
}

TEST(Headless, TheServersTakeTheCookieAndThePassword) {
    const QStringList xvfb = XvfbArguments("/run/a/Xauthority");
    // mid takes the flag and the value after it, which checks that they are neighbours. For a
    // missing flag indexOf gives -1 and mid(-1, 2) returns at most one element, so the comparison
    // fails.
    EXPECT_EQ(xvfb.mid(xvfb.indexOf("-auth"), 2), (QStringList{"-auth", "/run/a/Xauthority"}));
    EXPECT_EQ(xvfb.mid(xvfb.indexOf("-nolisten"), 2), (QStringList{"-nolisten", "tcp"}));
    const QStringList vnc = VncArguments(":7", 5900, "/run/a/Xauthority", "/run/a/vnc-password");
    EXPECT_EQ(vnc.mid(vnc.indexOf("-display"), 2), (QStringList{"-display", ":7"}));
    EXPECT_EQ(vnc.mid(vnc.indexOf("-auth"), 2), (QStringList{"-auth", "/run/a/Xauthority"}));
    EXPECT_EQ(vnc.mid(vnc.indexOf("-passwdfile"), 2), (QStringList{"-passwdfile", "/run/a/vnc-password"}));
    EXPECT_EQ(vnc.mid(vnc.indexOf("-rfbport"), 2), (QStringList{"-rfbport", "5900"}));
    EXPECT_TRUE(vnc.contains("-localhost"));
    EXPECT_FALSE(vnc.contains("-nopw"));
}

TEST(Headless, TheLockIsTakenBeforeTheDisplayStarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("urbis.lock");
    const struct {
        const char* what;
        bool otherCopy;
        bool displayStarts;
        THeadlessStart result;
    } cases[] = {
        {"another copy runs", true, true, THeadlessStart::AlreadyRunning},
        {"first copy", false, true, THeadlessStart::Started},
        {"first copy, no display", false, false, THeadlessStart::DisplayFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lock objects live for one case. Their destructors release the file, so the next
        // case starts with a free lock.
        QLockFile other(path);
        if (c.otherCopy) {
            // A timeout of 0 makes the attempt return at once. Two QLockFile objects on one path
            // exclude each other even within one process.
            ASSERT_TRUE(other.tryLock(0));
        }
        QLockFile lock(path);
        int starts = 0;
        // Stays false when the lambda is not called, which is why the refused case expects false
        // below.
        bool lockedAtStart = false;
        EXPECT_EQ(StartWithoutDisplay(lock,
                                      [&] {
                                          ++starts;
                                          // Sampled inside the callback, since a look after the
                                          // return could not tell whether the lock came before the
                                          // display.
                                          lockedAtStart = lock.isLocked();
                                          return c.displayStarts;
                                      }),
                  c.result);
        EXPECT_EQ(starts, c.otherCopy ? 0 : 1);
        EXPECT_EQ(lockedAtStart, !c.otherCopy);
    }
}

}  // namespace
}  // namespace urbis::shell
