/*
 * Measures controls against sample text using the widget's own font metrics and style, then raises
 * minimum or fixed widths so that text shows whole. The window helpers scale a design size by the
 * font, grow a window until its wrapped labels fit, and shrink it back to the screen's free area.
 * fitComboToEntries measures again whenever the drop-down's model changes. fitWindowToContents
 * calls keepOnScreen both before and after its rounds of growing.
 */
#include "platform/textfit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace quorvik {

QString widestAmount()
{
    return QStringLiteral("000000000000.00");
}

int textBoxWidth(const QLineEdit* box, const QString& sample)
{
    const QFontMetrics fm = box->fontMetrics();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    // The 1000 by 100 rect is only a yardstick: the style's contents rect inside it shows how much
    // the frame takes. For example, contents 994 pixels wide gives around = 6.
    option.rect = QRect(0, 0, 1000, 100);
    // What the style takes around the text: the frame, the contents margins and the box's own 2 pixels a side.
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const int around = option.rect.width() - contents.width();
    const QMargins text = box->textMargins();
    const QMargins contentsMargins = box->contentsMargins();
    return fm.horizontalAdvance(sample) + around + text.left() + text.right() + contentsMargins.left() +
           contentsMargins.right() + 2 * 2 + 1;
}

void fitTextBox(QLineEdit* box, const QString& sample, bool fixed)
{
    const int width = textBoxWidth(box, sample);
    if (fixed)
        box->setFixedWidth(width);
    else
        box->setMinimumWidth(qMax(box->minimumWidth(), width));
}

void fitLabel(QLabel* label, const QString& sample)
{
    // The frame and the margin count on both sides, the indent on one side only, and a negative
    // indent counts as 0.
    const int around = 2 * label->frameWidth() + 2 * label->margin() + qMax(0, label->indent());
    label->setMinimumWidth(qMax(label->minimumWidth(), label->fontMetrics().horizontalAdvance(sample) + around));
}

int comboWidth(const QComboBox* combo, const QStringList& texts)
{
    const QFontMetrics fm = combo->fontMetrics();
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, fm.horizontalAdvance(text));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QSize content(widest, fm.height());
    // The style adds the frame and the arrow button to the widest text at the font's line height.
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, combo).width();
}

void fitComboToEntries(QComboBox* combo, const QStringList& extra)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumContentsLength(0);
    // The minimum from before this call is captured once. Later measures never go below it, but
    // they can come back down to it when entries are removed.
    const int floor = combo->minimumWidth();
    // Measured again whenever the entries change (a list fed by a table fills after it opens).
    const auto measure = [combo, extra, floor] {
        QStringList texts = extra;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        combo->setMinimumWidth(qMax(floor, comboWidth(combo, texts)));
    };
    measure();
    QAbstractItemModel* model = combo->model();
    // The combo is the context of these connections, so they end with it. They follow the model
    // the combo has at this call.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, measure);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, measure);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, measure);
    QObject::connect(model, &QAbstractItemModel::dataChanged, combo, measure);
}

double fontScale(const QWidget* widget)
{
    // A line height of 21 pixels gives 1.5; a height of 12 gives 1.0, because the result is never
    // less than 1.
    return qMax(1.0, widget->fontMetrics().height() / 14.0); // 14 pixel lines of a 9 point font
}

void resizeForFont(QWidget* window, QSize designSize)
{
    const double scale = fontScale(window);
    // A 600 by 400 design at a scale of 1.5 becomes 900 by 600 before the window is fitted to its
    // contents.
    window->resize(int(designSize.width() * scale), int(designSize.height() * scale));
    fitWindowToContents(window);
}

void fitWindowToContents(QWidget* window)
{
    // expandedTo only grows the window, in each direction separately, up to its layout's minimum
    // size hint.
    window->resize(window->size().expandedTo(window->minimumSizeHint()));
    keepOnScreen(window);
    QLayout* layout = window->layout();
    if (!layout)
        return;
    // Wrapped texts need more height as they get narrower: grow by what the most cut one lacks while that
    // helps (a few rounds at most); extra height that goes elsewhere is given back.
    const auto lacking = [window, layout] {
        // The layout is redone at the window's current size, so the label widths read below are
        // the ones the window now gives.
        layout->invalidate();
        layout->activate();
        int most = 0;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->wordWrap() || !label->isVisibleTo(window) || label->text().isEmpty() || label->width() <= 0)
                continue;
            // This is how much taller the label needs to be at its present width than it is now.
            most = qMax(most, label->heightForWidth(label->width()) - label->height());
        }
        return most;
    };
    int lack = lacking();
    // For example, a lack of 30 grows the window by 30. If 30 or more is still lacking afterwards,
    // the extra height went to other widgets, so the old height comes back and the loop stops.
    for (int round = 0; round < 4 && lack > 0; ++round) {
        const int before = window->height();
        window->resize(window->width(), before + lack);
        const int now = lacking();
        if (now >= lack) {
            window->resize(window->width(), before);
            layout->invalidate();
            layout->activate();
            return;
        }
        lack = now;
    }
    keepOnScreen(window);
}

void keepOnScreen(QWidget* window)
{
    // The window's own screen is used, else the primary one; with neither, the size stays as it
    // is.
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().size();
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
}

} // namespace quorvik
