#pragma once

#include "main/search/bookingfinder.h"

#include <QAbstractListModel>
#include <QHash>
#include <QTimer>

#include <vector>

namespace quorvik {

// The lines of the search window's list, read from a BookingFinder a batch at a time as the list asks
// for them. A line is kept as its rowid; the texts of the lines shown are read when they are shown. Reading goes on in
// pieces from the event loop, so a scan of a large file never stops the window; between pieces nothing of the file is
// held.
class FoundLinesModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FoundLinesModel(BookingFinder& finder, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Empties the list and stops reading.
    void clear();
    // Reads the first batch of the scan the finder has started.
    void begin();
    // True while a batch is being read.
    bool isReading() const { return m_reading; }
    // True once the scan reached its end or failed.
    bool isFinished() const { return m_state != State::Open; }
    QString lineText(int line) const;

    static constexpr int kBatch = 4096;
    // Rowids read per piece, and how long pieces run before the window gets its turn.
    static constexpr qint64 kPieceRows = 8192;
    static constexpr int kPieceMilliseconds = 40;
    static constexpr int kTextCache = 2048;

Q_SIGNALS:
    // Queued: a scan could not read on; the lines read so far stay.
    void failed(const QString& error);

private:
    enum class State { Idle, Open, Done, Failed };
    void readPieces();

    BookingFinder& m_finder;
    std::vector<qint64> m_lines;            // rowids
    mutable QHash<qint64, QString> m_texts; // of lines lately shown
    State m_state = State::Idle;
    bool m_reading = false;
    size_t m_goal = 0;
    quint64 m_scan = 0; // which scan the lines are of
    QTimer m_next;
};

} // namespace quorvik
