#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>

// A user's session: the locale is what LANG names, set as the program's start-up sets it (QApplication
// sets the C library's locale from the environment, and Qt's default locale is the system's).
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A locale that is not generated leaves the C library on "C": the session would not be the user's.
    const QByteArray lang = qgetenv("LANG");
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!GTEST_FLAG_GET(list_tests) && !lang.isEmpty() && lang != "C" && lang != "POSIX" && numeric &&
        std::strcmp(numeric, "C") == 0) {
        std::fprintf(stderr, "The locale %s is not generated (scripts/setup.sh generates it).\n", lang.constData());
        return 1;
    }
    return RUN_ALL_TESTS();
}
