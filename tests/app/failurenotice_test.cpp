/*
 * Checks that installFailureNotice shows a database failure notice in a box parented on the
 * top-level window of the widget holding the failing DataSource, or in a box with no parent when
 * no widget holds it. ParentRecorder takes the place of the message service and keeps the parent,
 * icon and text of each box, answering Yes to a Yes/No box and Ok otherwise.
 */
#include "app/startup.h"
#include "data/datasource.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

// Records the window each box belongs to, answering Yes.
class ParentRecorder final : public MessageService
{
public:
    // The Yes answer is what lets a notice that asks a question report true to notifyFailure's
    // caller.
    MsgAnswer show(QWidget* parent, MsgIcon icon, const QString& text, const QString&, MsgButtons buttons) override
    {
        parents << parent;
        icons << icon;
        texts << text;
        return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
    QList<QWidget*> parents;
    QList<MsgIcon> icons;
    QStringList texts;
};

TEST(FailureNotice, TheBoxBelongsToTheWindowOfTheDataSourceThatFailed)
{
    TestEnv env;
    ParentRecorder messages;
    // All services come from the environment except messages, so every box lands in the recorder.
    Services services{env.database, messages, env.files, env.shell, env.windows, env.folder()};
    installFailureNotice(services);

    QWidget window;
    auto* panel = new QWidget(&window);
    DataSource source(env.database, QStringLiteral("Lakes Fished"), panel);

    // With true the notice asks Yes/No with a Question icon and returns the answer; with false it
    // warns and returns false.
    EXPECT_TRUE(env.database.notifyFailure(&source, QStringLiteral("Try again?"), true));
    EXPECT_FALSE(env.database.notifyFailure(&source, QStringLiteral("Not stored."), false));
    // A data source that no widget holds has no window: the box has no parent.
    DataSource loose(env.database, QStringLiteral("Lakes Fished"));
    EXPECT_FALSE(env.database.notifyFailure(&loose, QStringLiteral("Alone."), false));

    ASSERT_EQ(messages.parents.size(), 3);
    // The parent is the top-level window, not the panel the data source was given.
    EXPECT_EQ(messages.parents.at(0), &window);
    EXPECT_EQ(messages.icons.at(0), MsgIcon::Question);
    EXPECT_EQ(messages.texts.at(0), QStringLiteral("Try again?"));
    EXPECT_EQ(messages.parents.at(1), &window);
    EXPECT_EQ(messages.icons.at(1), MsgIcon::Warning);
    EXPECT_EQ(messages.texts.at(1), QStringLiteral("Not stored."));
    EXPECT_EQ(messages.parents.at(2), nullptr);
    EXPECT_EQ(messages.icons.at(2), MsgIcon::Warning);
}

} // namespace
} // namespace quorvik::test
