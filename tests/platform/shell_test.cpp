#include "platform/shell.h"
#include "scriptedmessages.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

// Each parameter is a raw UTF-8 address; the cases include blanks, non-ASCII letters, a newline
// and characters that would otherwise start a query, a fragment or another header.
class MailtoAddress : public ::testing::TestWithParam<const char*>
{
};

// The whole address, and nothing else, reaches the mail program: decoding the URL that was handed over gives
// the address back, and no character of it starts a query, a fragment or another header.
TEST_P(MailtoAddress, ReachesTheMailProgramWhole)
{
    const QString address = QString::fromUtf8(GetParam());
    ScriptedShell shell;
    ASSERT_TRUE(sendMail(shell, address));
    ASSERT_EQ(shell.openedUrls.size(), 1);
    const QUrl& sent = shell.openedUrls.constFirst();

    const QByteArray encoded = sent.toEncoded();
    EXPECT_TRUE(encoded.startsWith("mailto:")) << encoded.toStdString();
    // mid(7) skips the seven characters of "mailto:". Every byte after them must be printable
    // ASCII and never a raw ? or #, so blanks, line breaks and non-ASCII letters must arrive
    // percent-encoded.
    for (const char c : encoded.mid(7)) {
        EXPECT_GT(static_cast<unsigned char>(c), 0x20) << encoded.toStdString();
        EXPECT_LT(static_cast<unsigned char>(c), 0x7f) << encoded.toStdString();
        EXPECT_NE(c, '?') << encoded.toStdString();
        EXPECT_NE(c, '#') << encoded.toStdString();
    }

    // StrictMode makes fromEncoded reject malformed percent escapes instead of tolerating them, so
    // a bad encoding fails the isValid check.
    const QUrl received = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    ASSERT_TRUE(received.isValid()) << received.errorString().toStdString();
    EXPECT_EQ(received.scheme(), QStringLiteral("mailto"));
    EXPECT_FALSE(received.hasQuery());
    EXPECT_FALSE(received.hasFragment());
    // FullyDecoded undoes every escape, so the round trip must return the exact input, leading and
    // trailing blanks included; "a%20b" only comes back if its % was sent as %25.
    EXPECT_EQ(received.path(QUrl::FullyDecoded), address);
}

INSTANTIATE_TEST_SUITE_P(Cases, MailtoAddress,
                         ::testing::Values("client@example.com", "john smith@example.com", "a&b@example.com",
                                           "who?@example.com", "x#y@example.com", "a@b.com?subject=hi&body=x",
                                           "a@b.com#top", "zoë.ångström@exämple.com", "Søren Ærø <s@eksempel.dk>",
                                           "a%20b@example.com", "a+b@example.com", "O'Brien@example.com",
                                           "a@b.com,c@d.com", " ", "  both@example.com  ", "line\nbreak@example.com"));

// With urlResult false the shell refuses; sendMail still makes exactly one attempt and reports
// false.
TEST(Shell, MailReportsWhenNothingTakesIt)
{
    ScriptedShell shell;
    shell.urlResult = false;
    EXPECT_FALSE(sendMail(shell, QStringLiteral("client@example.com")));
    EXPECT_EQ(shell.openedUrls.size(), 1);
}

// The test needs the second listed program started, by full path, even though the first is also
// available. So the order of the search comes from startCalculator, not from availablePrograms.
// With nothing found, no start is attempted.
TEST(Shell, CalculatorIsTheFirstOneFoundThatStarts)
{
    ScriptedShell none;
    EXPECT_FALSE(startCalculator(none));
    EXPECT_TRUE(none.started.isEmpty());

    ScriptedShell two;
    two.availablePrograms = {QStringLiteral("xcalc"), QStringLiteral("kcalc")};
    EXPECT_TRUE(startCalculator(two));
    ASSERT_EQ(two.started.size(), 1);
    EXPECT_EQ(two.started.constFirst(), QStringList{QStringLiteral("/usr/bin/kcalc")});

    ScriptedShell failing;
    failing.availablePrograms = {QStringLiteral("galculator")};
    failing.startResult = false;
    EXPECT_FALSE(startCalculator(failing));
    EXPECT_EQ(failing.started.size(), 1);
}

TEST(Shell, WebAddressesOpenOnlyOverHttp)
{
    struct Case
    {
        const char* address;
        const char* opened; // nullptr: refused
    };
    const Case cases[] = {
        {"https://www.example.com/updates", "https://www.example.com/updates"},
        {"http://example.com/a?b=c", "http://example.com/a?b=c"},
        {"www.example.com", "http://www.example.com"},
        {"  https://example.com  ", "https://example.com"},
        {"ftp://example.com/file", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"mailto:a@b.com", nullptr},
        {"http://", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ScriptedShell shell;
        EXPECT_EQ(openWebAddress(shell, QString::fromUtf8(c.address)), c.opened != nullptr);
        if (c.opened) {
            ASSERT_EQ(shell.openedUrls.size(), 1);
            EXPECT_EQ(shell.openedUrls.constFirst(), QUrl(QString::fromUtf8(c.opened)));
        } else {
            EXPECT_TRUE(shell.openedUrls.isEmpty());
        }
    }
    // An accepted address still yields false when the shell fails to open it.
    ScriptedShell refusing;
    refusing.urlResult = false;
    EXPECT_FALSE(openWebAddress(refusing, QStringLiteral("https://example.com")));
}

} // namespace
} // namespace quorvik::test
