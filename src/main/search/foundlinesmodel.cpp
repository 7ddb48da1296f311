/*
 * Presents the rowids a BookingFinder finds as a list model that fills on demand. Each fetchMore
 * sets a goal of kBatch more lines, and readPieces calls scan piece by piece until the goal is
 * met, the scan ends or fails, or the time budget runs out; in the last case a zero-delay timer
 * resumes reading from the event loop. Line texts are read from the finder when shown and kept in
 * a bounded cache. begin relies on the finder's start having run, or the first scan fails.
 */
#include "main/search/foundlinesmodel.h"

#include <QElapsedTimer>

namespace quorvik {

FoundLinesModel::FoundLinesModel(BookingFinder& finder, QObject* parent) : QAbstractListModel(parent), m_finder(finder)
{
    // Single shot with zero interval, so readPieces runs again after the event loop has handled
    // pending events.
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &FoundLinesModel::readPieces);
}

int FoundLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant FoundLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return lineText(index.row());
}

QString FoundLinesModel::lineText(int line) const
{
    // A line out of range gives empty text.
    if (line < 0 || static_cast<size_t>(line) >= m_lines.size())
        return {};
    const qint64 rowid = m_lines[static_cast<size_t>(line)];
    auto it = m_texts.constFind(rowid);
    if (it == m_texts.constEnd()) {
        // A full cache is emptied all at once rather than trimmed, then refilled as rows are
        // shown.
        if (m_texts.size() >= kTextCache)
            m_texts.clear();
        it = m_texts.insert(rowid, m_finder.lineText(rowid));
    }
    return *it;
}

bool FoundLinesModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_state == State::Open && m_finder.isOpen();
}

void FoundLinesModel::fetchMore(const QModelIndex& parent)
{
    // A read already under way keeps its own goal, so repeated requests do not stack.
    if (!canFetchMore(parent) || m_reading)
        return;
    m_goal = m_lines.size() + kBatch;
    m_reading = true;
    readPieces();
}

void FoundLinesModel::clear()
{
    m_next.stop();
    m_reading = false;
    m_state = State::Idle;
    // A new scan number, so a failure queued by an earlier scan is dropped.
    ++m_scan;
    m_texts.clear();
    // Skips the reset signals when the list is already empty.
    if (m_lines.empty())
        return;
    beginResetModel();
    m_lines.clear();
    m_lines.shrink_to_fit();
    endResetModel();
}

void FoundLinesModel::begin()
{
    clear();
    m_state = State::Open;
    fetchMore({});
}

void FoundLinesModel::readPieces()
{
    if (!m_reading || m_state != State::Open)
        return;
    QElapsedTimer clock;
    clock.start();
    while (m_lines.size() < m_goal) {
        std::vector<qint64> piece;
        QString error;
        // Asks for no more than the lines still missing; for example, goal 200 with 150 lines asks
        // for 50.
        const auto step = m_finder.scan(kPieceRows, static_cast<int>(m_goal - m_lines.size()), &piece, &error);
        if (!piece.empty()) {
            const int first = static_cast<int>(m_lines.size());
            beginInsertRows({}, first, first + static_cast<int>(piece.size()) - 1);
            m_lines.insert(m_lines.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
            endInsertRows();
        }
        if (step == BookingFinder::Step::Failed) {
            m_state = State::Failed;
            m_reading = false;
            // Told from the event loop, as the list may be in the middle of its layout here; not when
            // another scan has started by then.
            QMetaObject::invokeMethod(
                this,
                [this, error, scan = m_scan] {
                    if (scan == m_scan)
                        Q_EMIT failed(error);
                },
                Qt::QueuedConnection);
            return;
        }
        if (step == BookingFinder::Step::Done) {
            m_state = State::Done;
            m_reading = false;
            return;
        }
        // Once the time budget is spent, the loop yields and resumes on the timer.
        if (clock.elapsed() >= kPieceMilliseconds) {
            m_next.start();
            return;
        }
    }
    // A batch is read: the rest waits until the list asks for it.
    m_reading = false;
}

} // namespace quorvik
