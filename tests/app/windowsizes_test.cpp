/*
 * Checks, for each window in kWindows at the default font and at a font 1.5 times larger, that no
 * visible control is narrower than the text it shows. SetUp fills every Booking record with the
 * longest list entries and the widest money amount, then registers the window factories. The test
 * shows each window and walks its tab pages, its main views and the invoice's editing state. After
 * each step, cutControls measures labels, line edits, combo boxes, push and tool buttons, tables,
 * check boxes and radio buttons against the room their style gives them. Each overflow becomes a
 * Cut and then a failure naming the control, the text and the pixels involved.
 */
#include "app/startup.h"
#include "platform/datetext.h"
#include "testenv.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

// The widest money text the program writes: twelve digits and cents.
const QString kMoney = QStringLiteral("000000000000.00");

// One control whose text does not fit: control is its name from nameOf, text is what was measured,
// need is the pixels that text takes and have is the pixels the control gives it; need is always
// greater than have.
struct Cut
{
    QString control;
    QString text;
    int need = 0;
    int have = 0;
};

// Strips mnemonic ampersands but keeps literal ones: "Save && &Quit" becomes "Save \x01 &Quit",
// then "Save \x01 Quit", then "Save & Quit".
QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Falls back to the class name when the object has no name, or has a name Qt gives its internal
// children, so each failure still names something.
QString nameOf(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// The width a line edit has for its text: its contents less its text margins and the two pixels of margin it
// keeps on either side.
int lineEditRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The frame width counts only when the edit draws a frame, so subElementRect takes it off the
    // contents only in that case.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// Every label, box, list, button and check box of the window whose text (or longest entry, or for money
// boxes the widest amount) is wider than the room the control gives it.
QList<Cut> cutControls(QWidget* window, const QStringList& moneyBoxes)
{
    QList<Cut> cuts;
    // Records overflows only; a control whose text fits adds nothing.
    const auto check = [&cuts](const QWidget* w, const QString& text, int need, int have) {
        if (need > have)
            cuts.append({nameOf(w), text, need, have});
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Skips controls hidden within the window, such as those on tab pages that are not
        // current, and controls that sit in another top-level window.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        // Uses each control's own font, so both a scaled application font and a font set on the
        // control are measured.
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Empty labels and rich text are skipped, because plain advance widths would not
            // measure the markup.
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            // A label with a buddy shows its ampersand as an underline rather than as text, so the
            // ampersand is stripped only in that case.
            const QString text = label->buddy() ? withoutMnemonic(label->text()) : label->text();
            // The width the label uses beyond its text: both frames, both margins and the indent,
            // with a negative indent counting as none; for example, frame width 1, margin 2 and
            // indent -1 give 2 + 4 + 0 = 6.
            const int frame = label->frameWidth() * 2 + label->margin() * 2 + qMax(0, label->indent());
            if (label->wordWrap()) {
                // A wrapped label overflows downward, so the height it needs at its current width
                // is checked against its actual height.
                check(label, text, label->heightForWidth(label->width()), label->height());
                // A single word can not wrap.
                for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    check(label, word, fm.horizontalAdvance(word) + frame, label->width());
            } else {
                // An unwrapped label needs the width of its widest line, with lines split at
                // newlines.
                int widest = 0;
                for (const QString& line : text.split(QLatin1Char('\n')))
                    widest = qMax(widest, fm.horizontalAdvance(line));
                check(label, text, widest + frame, label->width());
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (qobject_cast<QComboBox*>(edit->parentWidget()))
                continue; // measured with its combo box
            // Text in password and the other hidden echo modes is not measured.
            if (edit->echoMode() == QLineEdit::Normal)
                check(edit, edit->text(), fm.horizontalAdvance(edit->text()), lineEditRoom(edit));
            // Money boxes must also fit kMoney, whatever they hold now.
            if (moneyBoxes.contains(edit->objectName()))
                check(edit, kMoney, fm.horizontalAdvance(kMoney), lineEditRoom(edit));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The current text comes first because an editable box may show text that is not one
            // of its items.
            QStringList texts{combo->currentText()};
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            if (moneyBoxes.contains(combo->objectName()))
                texts << kMoney;
            // The style option carries editability and frame, so sizeFromContents adds the arrow,
            // frame and margins this box really has.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            for (const QString& text : texts) {
                const QSize content(fm.horizontalAdvance(text), fm.height());
                // need is the whole box width that this text demands, and it is compared with the
                // box's actual width.
                const int need = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width();
                check(combo, text, need, combo->width());
            }
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Some styles give auto-default buttons extra margin, so the option must say so before
            // the contents rect is taken.
            if (button->autoDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QString text = withoutMnemonic(button->text());
            int need = fm.horizontalAdvance(text);
            // An icon adds its own width plus four pixels of spacing to the text.
            if (!button->icon().isNull())
                need += button->iconSize().width() + 4;
            check(button, text, need, room.width());
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            // A tool button too narrow for its caption shortens it ("Ser...nfo").
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly && !tool->text().isEmpty())
                check(tool, withoutMnemonic(tool->text()), tool->sizeHint().width(), tool->width());
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            // Every column shows its whole heading, and a column of dates its whole dates.
            const QHeaderView* header = table->horizontalHeader();
            // A table with no model has nothing to measure.
            QAbstractItemModel* model = table->model();
            if (!model)
                continue;
            for (int column = 0; column < model->columnCount(); ++column) {
                if (table->isColumnHidden(column))
                    continue;
                const QString heading = model->headerData(column, Qt::Horizontal).toString();
                // A heading fits when its section is at least as wide as the header's size hint
                // for that section.
                check(table, heading, header->sectionSizeHint(column), header->sectionSize(column));
                // isDateField decides from the heading text alone which columns hold dates.
                if (!isDateField(heading))
                    continue;
                // Measures at most the first 20 rows, or fewer when the model has fewer.
                for (int row = 0; row < qMin(model->rowCount(), 20); ++row) {
                    const QModelIndex cell = model->index(row, column);
                    check(table, cell.data().toString(), table->sizeHintForIndex(cell).width(),
                          table->columnWidth(column));
                }
            }
        } else if (auto* box = qobject_cast<QAbstractButton*>(w);
                   box && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const auto element =
                qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            // The contents element leaves out the indicator, so room is what remains for the text.
            const QRect room = box->style()->subElementRect(element, &option, box);
            const QString text = withoutMnemonic(box->text());
            check(box, text, fm.horizontalAdvance(text), room.width());
        }
    }
    return cuts;
}

struct WindowCase
{
    // name is the registry name the test shows; moneyBoxes holds the object names of the line
    // edits and combo boxes that must fit kMoney.
    const char* name;
    QStringList moneyBoxes;
};

struct SizeCase
{
    WindowCase window;
    // Multiplies the application font's point size: 1.0 leaves it as it is and 1.5 enlarges it.
    double fontScale;
};

// The screen's dots per inch against the usual 96: 1.5 in the run at 144 dpi (tests/CMakeLists.txt).
double screenScale()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 96.0;
}

std::ostream& operator<<(std::ostream& os, const SizeCase& c)
{
    // Prints the case in failure messages, for example "frmBooking at font x1.5 and 144 dpi".
    return os << c.window.name << " at font x" << c.fontScale << " and " << 96 * screenScale() << " dpi";
}

// The run at another screen's dots per inch (QT_FONT_DPI) really has them.
TEST(WindowSizesScreen, HasTheDotsPerInchAsked)
{
    // An unset or non-numeric variable reads as 0, and in that case 96 is expected.
    const int asked = qEnvironmentVariableIntValue("QT_FONT_DPI");
    EXPECT_DOUBLE_EQ(96 * screenScale(), asked > 0 ? asked : 96);
}

class WindowSizes : public ::testing::TestWithParam<SizeCase>
{
protected:
    void SetUp() override
    {
        // Saved so that TearDown can put back the application-wide font, which later tests would
        // otherwise inherit.
        m_font = QApplication::font();
        if (GetParam().fontScale != 1.0) {
            QFont larger = m_font;
            // For example, a 9-point font becomes 13.5 points.
            larger.setPointSizeF(m_font.pointSizeF() * GetParam().fontScale);
            QApplication::setFont(larger);
        }
        // Every record shows the longest entry of the lists it takes, and the money boxes the widest amount.
        const QString longest = QStringLiteral("(SELECT %2 FROM \"%1\" ORDER BY length(%2) DESC LIMIT 1)");
        // The UPDATE has no WHERE clause, so every Booking row gets these values, and %7 puts
        // kMoney into every money field.
        env.exec(QStringLiteral("UPDATE Booking SET Lake = %1, \"Meet At\" = %2, Type = %3, Species = %4, Lure = %5, "
                                "\"Lure Color\" = %6, \"Big Fish\" = 'Smallmouth Bass', \"Total Charge\" = '%7', "
                                "\"Deposit Amount\" = '%7', \"Balance Due\" = '%7', \"GS Total\" = '%7', "
                                "\"Goods Cost\" = '%7', \"Goods Total\" = '%7', \"Sub Total\" = '%7', Tax = '%7', "
                                "\"Charge Total\" = '%7', \"Less Deposit\" = '%7', Structure = 'Submerged Trees', "
                                "\"Lake Area\" = 'Upper River', \"Wind Direction\" = 'Northwest', "
                                "Weight = '13 lbs.', Length = '24 inches', Weather = 'Partly Cloudy'")
                     .arg(longest.arg(QStringLiteral("Lakes Fished"), QStringLiteral("Lake")),
                          longest.arg(QStringLiteral("Marinas"), QStringLiteral("Ramps")),
                          longest.arg(QStringLiteral("Trip Type"), QStringLiteral("\"Trip Type\"")),
                          longest.arg(QStringLiteral("Species"), QStringLiteral("Fish")),
                          longest.arg(QStringLiteral("Lures"), QStringLiteral("Bait")),
                          longest.arg(QStringLiteral("Lure Color"), QStringLiteral("Color")), kMoney));
        // Registers the window factories after the data is set, so the show call below can build
        // each window in kWindows by its name.
        registerWindows(env.services);
    }
    void TearDown() override { QApplication::setFont(m_font); }

    TestEnv env;
    QFont m_font;
};

TEST_P(WindowSizes, NoControlIsNarrowerThanItsText)
{
    const SizeCase c = GetParam();
    // show builds the window if needed and makes it visible.
    QWidget* window = env.windows.show(QString::fromLatin1(c.window.name));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Lets pending layout and resize events settle before anything is measured.
    QApplication::processEvents();
    const auto checkNow = [&](const std::string& where) {
        // Runs events again so that a change just made, such as switching to a new tab page, is
        // laid out before cutControls measures.
        QApplication::processEvents();
        for (const Cut& cut : cutControls(window, c.window.moneyBoxes))
            ADD_FAILURE() << c << where << ": " << cut.control.toStdString() << " shows \"" << cut.text.toStdString()
                          << "\" in " << cut.have << " px, needs " << cut.need;
    };
    checkNow("");
    // Fitting never makes a window larger than a common screen (in proportion to the font and to the
    // screen's dots per inch).
    const double scale = c.fontScale * screenScale();
    // For example, the larger font at 144 dpi gives a scale of 1.5 × 1.5 = 2.25, which allows 2304
    // by 1728 pixels; the default font at 96 dpi allows 1024 by 768.
    EXPECT_LE(window->width(), int(1024 * scale)) << c;
    EXPECT_LE(window->height(), int(768 * scale)) << c;
    // Every page of every tab, and the main window's three views.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int page = 0; page < tabs->count(); ++page) {
            // Making a page current shows its controls, which cutControls skips while they are
            // hidden.
            tabs->setCurrentIndex(page);
            checkNow(", page " + tabs->tabText(page).toStdString());
        }
    }
    for (const char* view : {"mnuBookings", "mnuContacts", "mnuSchedule"}) {
        // Windows without these actions skip this step.
        if (auto* action = window->findChild<QAction*>(QLatin1String(view))) {
            action->trigger();
            checkNow(std::string(", view ") + view);
        }
    }
    // The invoice in its editing state shows its notice.
    if (auto* edit = window->findChild<QPushButton*>(QStringLiteral("cmdEdit"));
        edit && c.window.name == std::string("frmInvoice")) {
        QTest::mouseClick(edit, Qt::LeftButton);
        checkNow(", editing");
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    }
}

// Each window checked, with the object names of its money boxes: 18 windows in all.
const WindowCase kWindows[] = {
    {"frmMain", {}},
    {"frmAddcontact", {}},
    {"frmBooking", {"DBCombo3", "DBCombo5", "Text12"}},
    {"frmAddtrip", {}},
    {"frmInvoice", {"Text9", "Text10", "Text12", "Text13", "Text14", "Text15", "Text16", "Text17", "Text18"}},
    {"frmReminder", {}},
    {"frmAddreminder", {}},
    {"frmCalendar", {}},
    {"frmFind", {}},
    {"frmPicture", {}},
    {"frmAbout", {}},
    {"frmUpdate", {}},
    {"frmSetup", {}},
    {"frmFgear", {}},
    {"frmPatterns", {}},
    {"frmDiary", {}},
    {"frmFinddiary", {}},
    {"frmDbutility", {}},
};

std::vector<SizeCase> allCases()
{
    std::vector<SizeCase> cases;
    // Each window at both font scales, so 18 windows give 36 cases.
    for (double scale : {1.0, 1.5})
        for (const WindowCase& w : kWindows)
            cases.push_back({w, scale});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowSizes, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // Names each case after its window and scale, for example
                             // frmInvoice_largerFont.
                             return std::string(info.param.window.name) +
                                    (info.param.fontScale == 1.0 ? "_defaultFont" : "_largerFont");
                         });

} // namespace
} // namespace quorvik::test
