// The status bar's lock panes over a reader of their own, as any system's reader would be.

#include "app/KeyboardLocks.h"
#include "app/LockIndicators.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace korvane {
namespace {

// Drives CLockIndicators with a scripted KeyboardLockReader whose answers and read count each test
// sets and checks, so the panes can be tested without a real keyboard. The reader is handed over
// as a unique_ptr, so each test first keeps a raw pointer to it; that pointer stays valid only
// while the indicators that own it live. One test checks that a lock key pressed in any widget
// makes the panes read again and an ordinary key does not. The other checks that a reader that
// says it cannot tell is not read again on a lock key or on activation.
class ScriptedLocks final : public KeyboardLockReader {
public:
    explicit ScriptedLocks(bool canTell) : canTell_(canTell) {}
    bool CanTell() const override { return canTell_; }
    // Each call bumps reads, which is mutable because Read is const, so a test can see whether the
    // indicators asked at all.
    KeyboardLocks Read() const override {
        ++reads;
        return locks;
    }

    // Public so a test can script what the next Read returns without going through the indicators.
    KeyboardLocks locks;
    mutable int reads = 0;

private:
    bool canTell_;
};

}  // namespace

class LockIndicatorsTest : public QObject {
    Q_OBJECT
private slots:
    void showsWhatTheReaderTellsWhenALockKeyIsPressed();
    void aReaderThatCannotTellIsNotWatched();
};

void LockIndicatorsTest::showsWhatTheReaderTellsWhenALockKeyIsPressed() {
    auto owned = std::make_unique<ScriptedLocks>(true);
    // Taken before the move: afterwards owned is empty and only this pointer reaches the reader.
    ScriptedLocks* locks = owned.get();
    // Set before construction, so the first two checks show that the panes read the reader once
    // while being built.
    locks->locks.capsLock = true;
    CLockIndicators indicators(nullptr, std::move(owned));
    QCOMPARE(indicators.CapsLock()->text(), QStringLiteral("CAP"));
    QCOMPARE(indicators.NumLock()->text(), QString());

    // Caps off, Num and Scroll on, in the field order the checks below bear out; the panes still
    // show the old state because nothing has asked yet.
    locks->locks = KeyboardLocks{false, true, true};
    QLineEdit elsewhere;
    // A non-lock key must not cause a read, so Num stays blank although the script now says it is
    // on.
    QTest::keyClick(&elsewhere, Qt::Key_A);
    QCOMPARE(indicators.NumLock()->text(), QString());
    // The lock key goes to an unrelated widget, so the indicators must see the whole program's key
    // events; one read refreshes all three panes.
    QTest::keyClick(&elsewhere, Qt::Key_CapsLock);
    QCOMPARE(indicators.CapsLock()->text(), QString());
    QCOMPARE(indicators.NumLock()->text(), QStringLiteral("NUM"));
    QCOMPARE(indicators.ScrollLock()->text(), QStringLiteral("SCRL"));
    QCOMPARE(indicators.ScrollLock()->accessibleDescription(), QStringLiteral("on"));
}

void LockIndicatorsTest::aReaderThatCannotTellIsNotWatched() {
    auto owned = std::make_unique<ScriptedLocks>(false);
    ScriptedLocks* locks = owned.get();
    CLockIndicators indicators(nullptr, std::move(owned));
    // Construction may read or not; the test only requires that nothing afterwards adds a read.
    const int readsAtStart = locks->reads;
    QLineEdit elsewhere;
    QTest::keyClick(&elsewhere, Qt::Key_NumLock);
    // Emitted by hand because the offscreen test program never changes state by itself.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(locks->reads, readsAtStart);
    QCOMPARE(indicators.NumLock()->text(), QString());
}

}  // namespace korvane

QTEST_MAIN(korvane::LockIndicatorsTest)
#include "LockIndicatorsTest.moc"
