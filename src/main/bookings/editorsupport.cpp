/*
 * Shared helpers for the row editors: sizing and centring a window on the primary screen, making a
 * combo box take typed text, building a white header strip with a picture beside a wrapping
 * caption, refreshing a named data source found among the main window's children, and the Cancel
 * and Save steps with their warnings. Each function stands alone and keeps no state between calls.
 * The ones that write or drop a row report a failure through the messages service and leave the
 * window open.
 */
#include "main/bookings/editorsupport.h"

#include "app/services.h"
#include "app/windowregistry.h"
#include "data/datasource.h"
#include "platform/messages.h"
#include "platform/textfit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace quorvik::editor {

void placeCentred(QWidget* window, int widthTwips, int heightTwips)
{
    // Sizes arrive in twips and px turns them into pixels. The window is moved only when a primary
    // screen exists; otherwise it keeps its resized shape where it is.
    resizeForFont(window, QSize(px(widthTwips), px(heightTwips)));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // A rectangle of the window's own size is centred on the screen's available area, and its
        // top-left corner becomes the window position.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void makeTypeable(QComboBox* combo)
{
    combo->setEditable(true);
    // NoInsert keeps typed text out of the list, so the drop-down offers only the entries it was
    // given.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: what is typed is what is stored.
    combo->setCompleter(nullptr);
}

QWidget* headerStrip(QWidget* parent, QLabel* text, const QString& picture, bool pictureFirst)
{
    auto* strip = new QWidget(parent);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    strip->setPalette(palette);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* image = new QLabel(strip);
    image->setPixmap(QPixmap(picture));
    image->setFixedSize(32, 32);
    // The caller's label is moved into the strip. pictureFirst chooses whether the picture sits to
    // the left or the right, and the text gets stretch 1 so it takes the spare width.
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

DataSource* refreshMainSource(Services& services, const QString& sourceName)
{
    // Returns nullptr when no window is registered as frmMain or it has no data source child of
    // that name; otherwise the source is refreshed before it is returned.
    QWidget* main = services.windows.find(QStringLiteral("frmMain"));
    if (!main)
        return nullptr;
    auto* source = main->findChild<DataSource*>(sourceName);
    if (!source)
        return nullptr;
    source->refresh();
    return source;
}

void cancelAndClose(Services& services, QWidget* window, DataSource* data)
{
    // Only a pending row needs dropping. If the drop fails, a warning shows the error and the
    // window stays open.
    if (data->isPending() && !data->cancelUpdate()) {
        services.messages.warning(
            window, messageLines({QStringLiteral("The changes could not be dropped:"), data->lastError()}));
        return;
    }
    window->close();
}

QHBoxLayout* cancelSaveRow(QWidget* window, QPushButton** cancel, QPushButton** save)
{
    *cancel = new QPushButton(QStringLiteral("&Cancel"), window);
    (*cancel)->setObjectName(QStringLiteral("cmdCancel"));
    // Enter on the focused button presses it, as Space does.
    (*cancel)->setAutoDefault(true);
    *save = new QPushButton(QStringLiteral("&Save"), window);
    (*save)->setObjectName(QStringLiteral("cmdSave"));
    (*save)->setAutoDefault(true);
    // The leading stretch pushes both buttons to the right end, with Cancel left of Save.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(*cancel);
    row->addWidget(*save);
    return row;
}

bool saveRow(Services& services, QWidget* window, DataSource* data, const QString& what)
{
    // On failure the user is told that what they typed is still there, and false lets the caller
    // keep the window open.
    if (data->update())
        return true;
    services.messages.warning(window,
                              messageLines({what + QStringLiteral(" could not be saved:"), data->lastError(),
                                            QStringLiteral("What you typed is still here, so nothing is lost.")}));
    return false;
}

} // namespace quorvik::editor
