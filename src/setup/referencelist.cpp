/*
 * Builds one reference-list frame for each row of a static table of eight list descriptions, so
 * the frames differ only in the values of their row. The constructor makes the title, the entry
 * row, the button row and an unopened data source, giving every control an object name composed
 * from the row's suffixes. The data source is then opened, either by open() or by the window, and
 * bindBox() ties the box to the field. Last, attach() finds the buttons again by those composed
 * names and hands them, with the row's texts and its after-save and after-cancel steps, to a
 * RecordSet.
 */
#include "setup/referencelist.h"

#include "controls/windowparts.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "platform/messages.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvik {

namespace {

using Panel = ReferenceListInfo::Panel;
using AfterSave = ReferenceListInfo::AfterSave;

// Plain concatenation: name("cmdAdd", "s") gives "cmdAdds". Buttons are both created and later
// found in attach() through this one function, so the two sides must pass the same command and
// suffix.
QString name(const char* command, const char* suffix)
{
    return QLatin1String(command) + QLatin1String(suffix);
}

// A picture button without caption: its key is named in its tool tip.
QToolButton* pictureButton(QWidget* parent, const QString& objectName, QStyle::StandardPixmap picture,
                           const QString& tip, const QKeySequence& key)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(parent->style()->standardIcon(picture));
    b->setShortcut(key);
    // The tool tip carries the key because the button has no caption, for example "Back" followed
    // by the Alt+B key in the platform's own notation in parentheses. The accessible name stays
    // the bare tip.
    b->setToolTip(QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setMinimumHeight(24);
    return b;
}

QPushButton* commandButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    QPushButton* b = controls::commandButton(objectName, caption, parent);
    // Widens the shared command button to at least 48 pixels, so that short captions like "&Add"
    // keep a usable width in the row.
    b->setMinimumWidth(48);
    return b;
}

} // namespace

const QList<ReferenceListInfo>& referenceLists()
{
    // Built once on the first call and returned by reference. Each row's const char* fields point
    // at string literals, so the copies kept in ReferenceList::m_info stay valid. Values follow
    // the field order of ReferenceListInfo. In the Lures row, suffix "b" and moveSuffix "B" give
    // cmdAddb and cmdDeleteb but cmdBackB and cmdNextB. That row is also the only one with a
    // guardLast line. Only Trip Rates and Deposits set dollar.
    static const QList<ReferenceListInfo> lists{
        {Panel::Fishing, "Picture5", "Species Guide For", "Species:", false, "Species", "Fish", "Data6", "Text9",
         "Species", "s", "s", "Please enter a Species or click Cancel.", "Species saved.", nullptr, AfterSave::Focus,
         true},
        {Panel::Fishing, "Picture6", "Lakes and Rivers Fished", "Lake/River:", false, "Lakes Fished", "Lake", "Data2",
         "Text8", "Lake", "l", "l", "Please enter a Lake or River or click Cancel.", "Lake saved.", nullptr,
         AfterSave::Nothing, false},
        {Panel::Fishing, "Picture7", "Ramps and Marinas Used", "Location:", false, "Marinas", "Ramps", "Data5",
         "Text11", "Ramp", "m", "m", "Please enter a Ramp or Marina or click Cancel.", "Ramp or Marina saved.", nullptr,
         AfterSave::Nothing, false},
        {Panel::Fishing, "Picture8", "Lures and Baits Used", "Lure / Bait:", false, "Lures", "Bait", "Data3", "Text10",
         "Bait", "b", "B", "Please enter a Lure or Bait or click Cancel.", "Lure or Bait saved.",
         "At least one Bait has to be present at all times.", AfterSave::Nothing, false},
        {Panel::Fishing, "Picture9", "Lure Colors Used", "Lure Colors:", false, "Lure Color", "Color", "Data4",
         "Text12", "Color", "c", "c", "Please enter a Color or click Cancel.", "Color saved.", nullptr,
         AfterSave::Nothing, false},
        {Panel::Trip, "Picture2", "Type of Trip", "Type:", false, "Trip Type", "Trip Type", "Data7", "Text13",
         "Trip Type", "t", "t", "Please enter a Trip Type or click Cancel.", "Trip Type saved.", nullptr,
         AfterSave::LastThenFocus, true},
        {Panel::Trip, "Picture3", "Trip Rates", "Rate:", true, "Trip Rates", "Trip Rates", "Data8", "Text14",
         "Trip Rate", "r", "r", "Please enter a Trip Rate or click Cancel.", "Trip Rate saved.", nullptr,
         AfterSave::LastThenFocus, true},
        {Panel::Trip, "Picture4", "Deposit Amounts", "Deposits:", true, "Deposits", "Deposits", "Data9", "Text15",
         "Deposit Amount", "d", "d", "Please enter a Deposit Amount or click Cancel.", "Deposit Amount saved.", nullptr,
         AfterSave::LastThenFocus, true},
    };
    return lists;
}

ReferenceList::ReferenceList(const ReferenceListInfo& info, Database& database, QWidget* parent)
    : QFrame(parent), m_info(info)
{
    // The frame takes the row's frame name, for example "Picture5" for the species list.
    setObjectName(QLatin1String(info.frame));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);

    // The bold font is kept so the dollar sign of an amount list can be drawn from it at a larger
    // size.
    const auto [title, bold] = createTitle(info);
    QHBoxLayout* entry = createEntry(info, bold);
    QHBoxLayout* buttons = createButtons(info);
    createLayout(title, entry, buttons);
    createDataSource(info, database);
}

ReferenceList::~ReferenceList() = default;

std::pair<QLabel*, QFont> ReferenceList::createTitle(const ReferenceListInfo& info)
{
    auto* title = new QLabel(QString::fromUtf8(info.title), this);
    title->setObjectName(name("lblTitle", info.suffix));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    return {title, bold};
}

QHBoxLayout* ReferenceList::createEntry(const ReferenceListInfo& info, const QFont& bold)
{
    auto* label = new QLabel(QString::fromUtf8(info.label), this);
    label->setObjectName(name("lblEntry", info.suffix));
    // The box exists from here on, but it stays unbound until bindBox() runs after the data source
    // is open.
    m_box = new QLineEdit(this);
    m_box->setObjectName(QLatin1String(info.box));
    label->setBuddy(m_box);

    auto* entry = new QHBoxLayout;
    entry->setSpacing(4);
    entry->addWidget(label);
    if (info.dollar) {
        auto* dollar = new QLabel(QStringLiteral("$"), this);
        dollar->setObjectName(name("lblDollar", info.suffix));
        QFont big = bold;
        // The dollar sign is 1.3 times the bold title size, for example 13 points from a 10-point
        // font.
        big.setPointSizeF(bold.pointSizeF() * 1.3);
        dollar->setFont(big);
        entry->addWidget(dollar);
    }
    entry->addWidget(m_box, 1);
    return entry;
}

QHBoxLayout* ReferenceList::createButtons(const ReferenceListInfo& info)
{
    // Back and Next are named with moveSuffix, while Delete and the four command buttons use
    // suffix. attach() looks each one up with the same suffix.
    auto* back = pictureButton(this, name("cmdBack", info.moveSuffix), QStyle::SP_ArrowLeft, QStringLiteral("Back"),
                               QKeySequence(Qt::ALT | Qt::Key_B));
    auto* next = pictureButton(this, name("cmdNext", info.moveSuffix), QStyle::SP_ArrowRight, QStringLiteral("Next"),
                               QKeySequence(Qt::ALT | Qt::Key_N));
    auto* remove = pictureButton(this, name("cmdDelete", info.suffix), QStyle::SP_TrashIcon, QStringLiteral("Delete"),
                                 QKeySequence(Qt::ALT | Qt::Key_D));
    auto* add = commandButton(this, name("cmdAdd", info.suffix), QStringLiteral("&Add"));
    auto* edit = commandButton(this, name("cmdEdit", info.suffix), QStringLiteral("&Edit"));
    auto* cancel = commandButton(this, name("cmdCancel", info.suffix), QStringLiteral("&Cancel"));
    auto* save = commandButton(this, name("cmdSave", info.suffix), QStringLiteral("&Save"));
    // Cancel and Save start disabled, matching the browse state before any RecordSet takes over
    // the buttons.
    cancel->setEnabled(false);
    save->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    for (QWidget* b : {static_cast<QWidget*>(back), static_cast<QWidget*>(next), static_cast<QWidget*>(remove)})
        buttons->addWidget(b);
    // The stretch pushes Add, Edit, Cancel and Save to the right edge, apart from the navigation
    // and Delete buttons.
    buttons->addStretch(1);
    for (QWidget* b : {add, edit, cancel, save})
        buttons->addWidget(b);
    return buttons;
}

void ReferenceList::createLayout(QLabel* title, QHBoxLayout* entry, QHBoxLayout* buttons)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addLayout(entry);
    layout->addLayout(buttons);
}

void ReferenceList::createDataSource(const ReferenceListInfo& info, Database& database)
{
    // Parented to the frame, so it is deleted with it. It is only created here, not opened.
    m_data = new DataSource(database, QString::fromUtf8(info.table), this);
    m_data->setObjectName(QLatin1String(info.dataSource));
}

bool ReferenceList::open(QString* error)
{
    const bool ok = m_data->open();
    // The box is bound even when opening fails. The reason is copied only when the caller passed a
    // non-null error pointer.
    bindBox();
    if (!ok && error)
        *error = m_data->lastError();
    return ok;
}

void ReferenceList::bindBox()
{
    m_data->bind(m_box, QString::fromUtf8(m_info.field));
}

void ReferenceList::attach(MessageService& messages, QWidget* window, QWidget* notice,
                           const QList<RecordCommand>& browseOnly)
{
    const ReferenceListInfo& info = m_info;
    auto button = [this](const char* command, const char* suffix) {
        // Only direct children are searched, which is where createButtons() put every button. A
        // name that doesn't match gives a null button.
        return findChild<QAbstractButton*>(name(command, suffix), Qt::FindDirectChildrenOnly);
    };

    RecordSetup setup;
    setup.window = window;
    setup.data = m_data;
    setup.boundBoxes = {m_box};
    setup.keyBox = m_box;
    setup.newCommand = button("cmdAdd", info.suffix);
    setup.editCommand = button("cmdEdit", info.suffix);
    setup.cancelCommand = button("cmdCancel", info.suffix);
    setup.saveCommand = button("cmdSave", info.suffix);
    setup.deleteCommand = button("cmdDelete", info.suffix);
    setup.back = button("cmdBack", info.moveSuffix);
    setup.next = button("cmdNext", info.moveSuffix);
    setup.editingNotice = notice;
    setup.browseOnly = browseOnly;
    setup.countOnActivation = false;

    setup.noun = QString::fromUtf8(info.noun);
    setup.emptyKey = QString::fromUtf8(info.emptyEntry);
    setup.saved = QString::fromUtf8(info.saved);
    if (info.guardLast) {
        // Starts from the common guard lines for this noun and replaces only the last one. This
        // needs deleteGuardOf() to return at least one line.
        setup.deleteGuard = RecordSet::deleteGuardOf(setup.noun);
        setup.deleteGuard.last() = QString::fromUtf8(info.guardLast);
    }

    // Edit and Cancel leave the selection alone; Save shows the row that was current, not the new one.
    setup.selectOnEdit = false;
    setup.clearSelectionOnCancel = false;
    setup.todayOnNew = false;
    setup.bookmarkLastModified = false;

    // Copied into locals so that the lambdas below capture the box, the data source, the window
    // and the noun, not this. messages is captured by reference, so it must outlive the record
    // set.
    QLineEdit* box = m_box;
    DataSource* data = m_data;
    const QString noun = setup.noun;
    // Per the table: Species only refocuses the box; the three Trip lists move to the last row and
    // then refocus; the other four do nothing.
    switch (info.afterSave) {
    case ReferenceListInfo::AfterSave::Nothing:
        break;
    case ReferenceListInfo::AfterSave::Focus:
        setup.afterWrite = [box] { box->setFocus(Qt::OtherFocusReason); };
        break;
    case ReferenceListInfo::AfterSave::LastThenFocus:
        setup.afterWrite = [box, data, &messages, window, noun] {
            // When the move fails, a two-line warning names the noun and gives the data source's
            // error. The box gets the focus in either case.
            if (!data->moveLast())
                messages.warning(window, messageLines({QStringLiteral("Could not move to the last %1.").arg(noun),
                                                       data->lastError()}));
            box->setFocus(Qt::OtherFocusReason);
        };
        break;
    }
    // focusOnCancel is set for Species and the three Trip lists only.
    if (info.focusOnCancel)
        setup.afterCancel = [box] { box->setFocus(Qt::OtherFocusReason); };

    // The setup is moved into the record set, which is parented to the frame and so lives as long
    // as it.
    m_records = new RecordSet(messages, std::move(setup), this);
}

} // namespace quorvik
