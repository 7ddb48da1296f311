/*
 * Builds the page finder: two lists on its own data source over the Diary table, one showing each
 * page's Subject and one its Date, kept scrolled and highlighted on the same row so that row k of
 * both is one page. A click or Enter on either list hands that row's bookmark to pick, which loads
 * the fishing log window if needed, refuses while a page there is being written, moves the log to
 * the page and closes the finder. Each activation of the finder rewrites the page count under the
 * lists.
 */
#include "records/log/pagefinder.h"

#include "app/formactivation.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/datalist.h"
#include "data/recordwindow.h"
#include "controls/windowparts.h"
#include "platform/messages.h"
#include "records/log/logwindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvik {

namespace {
using controls::px;
}

PageFinder::PageFinder(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(windownames::kPageFinder));
    setWindowTitle(QStringLiteral("Find Log Page By:"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvik.png")));

    // First, because createLists hands m_data to both lists.
    openSource(services);
    // The captions come back only so that createLayout can place them.
    const auto [subjectLabel, dateLabel] = createLists();
    connectLists();
    closeOnEscape();
    const auto [instruction, picture, close] = createBottomRow();
    createLayout(subjectLabel, dateLabel, instruction, picture, close);

    // Run on activation, so the count is brought up to date each time the finder comes forward,
    // not only once at construction.
    new FormActivation(services.windows, this, [this] { writeCount(); });
    controls::placeCentred(this, 4680, 3195);
}

void PageFinder::openSource(Services& services)
{
    m_data = new DataSource(services.database, QStringLiteral("Diary"), this);
    m_data->setObjectName(QStringLiteral("Data1"));
    // A failed open only warns, with no parent window since the finder is not shown yet; the lists
    // are still built on the unopened source.
    if (!m_data->open())
        services.messages.warning(
            nullptr, messageLines({QStringLiteral("The fishing log could not be opened."), m_data->lastError()}));
}

std::pair<QLabel*, QLabel*> PageFinder::createLists()
{
    auto* subjectLabel = new QLabel(QStringLiteral("Subject"), this);
    auto* dateLabel = new QLabel(QStringLiteral("Date"), this);
    m_subjects = new DataList(this);
    m_subjects->setObjectName(QStringLiteral("DBList1"));
    // Both lists read the same source, so row k of each is the same record.
    m_subjects->setDataSource(m_data, QStringLiteral("Subject"));
    m_subjects->setMinimumSize(px(3015), px(2010));
    m_dates = new DataList(this);
    m_dates->setObjectName(QStringLiteral("DBList2"));
    m_dates->setDataSource(m_data, QStringLiteral("Date"));
    m_dates->setMinimumSize(px(1395), px(2010));
    subjectLabel->setBuddy(m_subjects);
    dateLabel->setBuddy(m_dates);
    return {subjectLabel, dateLabel};
}

void PageFinder::connectLists()
{
    // Side by side, line k of one list beside line k of the other.
    connect(m_subjects->verticalScrollBar(), &QScrollBar::valueChanged, m_dates->verticalScrollBar(),
            &QScrollBar::setValue);
    // Linked both ways without looping: setValue with the value a bar already holds emits no
    // valueChanged.
    connect(m_dates->verticalScrollBar(), &QScrollBar::valueChanged, m_subjects->verticalScrollBar(),
            &QScrollBar::setValue);
    for (DataList* list : {m_subjects, m_dates}) {
        // No horizontal scroll bar in either list: it would take a line from one list only. Long texts are
        // cut with an ellipsis.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideRight);
        // A click or Enter picks a page; keys that move the highlight only move it.
        const auto pickLine = [this, list](const QModelIndex& index) {
            // Invalid indexes and a list with no model yet are ignored; bookmarkAt turns the row
            // into that page's bookmark.
            if (index.isValid() && list->linesModel())
                pick(list->linesModel()->bookmarkAt(index.row()));
        };
        // Both signals lead to pick; once a pick has succeeded, m_picked makes any second call
        // return at once.
        connect(list, &QListView::clicked, this, pickLine);
        connect(list, &QAbstractItemView::activated, this, pickLine);
    }
    // The highlight stands on the same line in both lists.
    const auto follow = [](DataList* from, DataList* to) {
        connect(from->selectionModel(), &QItemSelectionModel::currentChanged, to, [to](const QModelIndex& index) {
            // The row check ends the echo: the second list's change comes back here with the row
            // the first already has, and stops.
            if (index.isValid() && to->currentIndex().row() != index.row() && to->linesModel())
                to->setCurrentIndex(to->linesModel()->index(index.row(), 0));
        });
    };
    follow(m_subjects, m_dates);
    follow(m_dates, m_subjects);
}

void PageFinder::closeOnEscape()
{
    // Parented to the finder, so Escape acts while the finder is the active window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

std::tuple<QLabel*, QLabel*, QPushButton*> PageFinder::createBottomRow()
{
    auto* instruction = new QLabel(QStringLiteral("Single-Click on a Subject or Date"), this);
    instruction->setAlignment(Qt::AlignCenter);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/icons/accessories-text-editor-16.png")));
    // Placeholder text until writeCount runs on the first activation.
    m_count = new QLabel(QStringLiteral("Pages are Saved"), this);
    m_count->setObjectName(QStringLiteral("Label4"));
    m_count->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    return {instruction, picture, close};
}

void PageFinder::createLayout(QLabel* subjectLabel, QLabel* dateLabel, QLabel* instruction, QLabel* picture,
                              QPushButton* close)
{
    auto* lists = new QGridLayout;
    lists->setHorizontalSpacing(6);
    lists->setVerticalSpacing(2);
    lists->addWidget(subjectLabel, 0, 0);
    lists->addWidget(dateLabel, 0, 1);
    lists->addWidget(m_subjects, 1, 0);
    lists->addWidget(m_dates, 1, 1);
    // Stretch factors in the same ratio as the two lists' minimum widths, so as the finder widens,
    // both lists grow while keeping that proportion.
    lists->setColumnStretch(0, 3015);
    lists->setColumnStretch(1, 1395);
    lists->setRowStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(picture);
    bottom->addWidget(m_count, 1);
    bottom->addWidget(close);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(4);
    root->addLayout(lists, 1);
    root->addWidget(instruction);
    root->addLayout(bottom);
}

PageFinder::~PageFinder() = default;

void PageFinder::writeCount()
{
    const int count = m_data->recordCount();
    // A negative count leaves the text as it was.
    if (count >= 0)
        m_count->setText(QString::number(count) + QStringLiteral(" Pages are Saved"));
}

void PageFinder::pick(Bookmark page)
{
    // A zero bookmark is ignored, and so is every call after one pick has succeeded.
    if (m_picked || page == 0)
        return;
    // Loads the fishing log hidden when it is not open; its next showing shows the page.
    auto* log = m_services.windows.load<LogWindow>();
    // With no log window there is nothing to move, so the pick is dropped without a message.
    if (!log)
        return;
    // A page being written is kept: the user saves or undoes it first.
    if (log->isWritingPage()) {
        m_services.messages.warning(this, QStringLiteral("Save or undo the page you are writing in the Fishing "
                                                         "Log before you go to another page."));
        return;
    }
    QString why;
    if (!log->goToPage(page, &why)) {
        m_services.messages.warning(this,
                                    messageLines({QStringLiteral("This page is no longer in the fishing log."), why}));
        return;
    }
    // Set before close, so that a signal arriving while the finder closes does nothing.
    m_picked = true;
    close();
}

QWidget* makePageFinder(Services& services)
{
    return new PageFinder(services);
}

} // namespace quorvik
