/*
 * Shared helpers that build or adjust widgets for the program's windows: naming windows and
 * controls, sizing and centring windows, white header strips and picture panels, and editable
 * drop-downs and note boxes. They also hand report and help requests to the report component and
 * help dialog held in Services. Each helper works alone, keeps no state, and leaves created
 * widgets owned by the parent passed in.
 */
#include "controls/windowparts.h"

#include "app/services.h"
#include "data/datebox.h"
#include "platform/helpdialog.h"
#include "platform/messages.h"
#include "platform/reportcomponent.h"
#include "platform/textfit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace quorvik::controls {

void nameWindow(QWidget* window, const QString& name, const QString& title)
{
    window->setObjectName(name);
    window->setWindowTitle(title);
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/quorvik.png")));
}

QPushButton* commandButton(const QString& name, const QString& text, QWidget* parent, bool autoDefault)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(autoDefault);
    return button;
}

DateBox* dateBox(MessageService& messages, const QString& name, QWidget* parent)
{
    auto* box = new DateBox(messages, parent);
    box->setObjectName(name);
    return box;
}

void placeCentred(QWidget* window, int widthTwips, int heightTwips)
{
    // The twips sizes are converted by px and handed to resizeForFont. Centring comes second,
    // because it uses the size the window has at that moment.
    resizeForFont(window, QSize(px(widthTwips), px(heightTwips)));
    centreOnScreen(window);
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    // A window that is not yet on a screen falls back to the primary screen. When there is no
    // screen at all, the window stays where it is.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), window->size());
        // Only the available area is used, so the window is centred in the space left by task bars
        // and docks.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void makeTypeable(QComboBox* combo)
{
    combo->setEditable(true);
    // NoInsert stops typed text from ever being added to the list as a new entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: what is typed is what is stored.
    combo->setCompleter(nullptr);
}

QWidget* headerStrip(QWidget* parent, QLabel* text, const QString& picture, bool pictureFirst)
{
    auto* strip = new QWidget(parent);
    // Without auto-fill, the white Window colour set in the palette would never be painted behind
    // the strip.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    strip->setPalette(palette);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* image = new QLabel(strip);
    image->setPixmap(QPixmap(picture));
    image->setFixedSize(32, 32);
    // The caller's label is moved into the strip. Its stretch of 1 gives it all the width the
    // fixed 32 by 32 picture leaves.
    text->setParent(strip);
    text->setWordWrap(true);
    if (pictureFirst) {
        layout->addWidget(image, 0, Qt::AlignVCenter);
        layout->addSpacing(6);
        layout->addWidget(text, 1);
    } else {
        layout->addWidget(text, 1);
        layout->addWidget(image, 0, Qt::AlignVCenter);
    }
    return strip;
}

bool printReport(Services& services, const QString& templateName, Bookmark selectedRow)
{
    ReportComponent* report = services.report;
    // With no report component, nothing is set and the caller learns this from the false result.
    if (!report)
        return false;
    report->setReportFileName(services.file(templateName));
    // Zero leaves the component's selected row as it was rather than setting it.
    if (selectedRow != 0)
        report->setSelectedRow(selectedRow);
    report->setAction(1);
    return true;
}

void showHelp(Services& services, int topic, QWidget* caller)
{
    // Without a help dialog, the request is dropped silently.
    if (services.help)
        services.help->showTopic(topic, caller);
}

void makeNoteBox(QWidget* box)
{
    // Only a QPlainTextEdit is changed; any other widget passes through untouched.
    if (auto* text = qobject_cast<QPlainTextEdit*>(box)) {
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        text->setTabChangesFocus(true);
    }
}

QWidget* picturePanel(QWidget* parent, const QString& name, const QStringList& pictures, Qt::Orientation orientation)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    // Both arms are cast to QBoxLayout so that the conditional has one type.
    QBoxLayout* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(panel))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(panel));
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(24);
    // A horizontal panel has stretch on both sides, which centres the pictures. A vertical one has
    // stretch only after them, so they gather at the top.
    if (orientation == Qt::Horizontal)
        layout->addStretch(1);
    for (const QString& picture : pictures) {
        auto* image = new QLabel(panel);
        // Each name becomes a resource path; for example, "logo" loads ":/icons/logo.png".
        image->setPixmap(QPixmap(QStringLiteral(":/icons/%1.png").arg(picture)));
        image->setAlignment(Qt::AlignCenter);
        layout->addWidget(image);
    }
    layout->addStretch(1);
    return panel;
}

} // namespace quorvik::controls
