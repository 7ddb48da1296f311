#pragma once

// Reads rows of an SQLite database file straight from its pages, without SQLite: for a file whose tree of
// pages is damaged. Follows the documented file format (the header, b-tree pages, cell pointers, varints,
// records, overflow chains) and trusts nothing of it: every number is checked against the page and the file
// before it is used. The header's own numbers are not needed: the page size is the one under which the
// schema's root pages read as b-tree pages.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvik {

// One field of a row as it lies in the file.
struct PageField
{
    enum class Kind : std::uint8_t { Null, Text, Integer, Other, Lost };
    Kind kind = Kind::Null;
    const char* data = nullptr; // Text: UTF-8 bytes, valid until the next row
    int size = 0;
    qint64 integer = 0;
};

class PageReader final
{
public:
    PageReader() = default;
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // Maps the file and finds its page size and schema; false with the reason when no schema can be read.
    bool open(const QString& path, QString* error);

    int pageSize() const { return m_pageSize; }
    qint64 pageCount() const { return m_pages; }
    // The header's magic text, page size or page count disagree with what the pages show.
    bool headerDamaged() const { return m_headerDamaged; }
    // The free-page list, as far as it reads, is not what the header says or points outside the file.
    bool freelistDamaged() const { return m_freelistDamaged; }

    struct SchemaEntry
    {
        QString type, name, table;
        qint64 root = 0;
    };
    const QList<SchemaEntry>& schema() const { return m_schema; }

    // Where a row was found: on its table's tree, or on a page of it that the tree no longer reaches.
    enum class Found { Tree, Loose };
    // `table` is the index in the list given to readTables().
    using RowSink =
        std::function<bool(int table, qint64 rowid, const std::vector<PageField>& fields, bool partial, Found found)>;

    struct TableRead
    {
        qint64 rows = 0;           // rows handed over
        qint64 partial = 0;        // of them with fields that could not be read
        qint64 unreadable = 0;     // cells of the table's pages that hold no readable row
        bool damaged = false;      // the tree met damage
        bool lostBranches = false; // a page of it inside the file is overwritten: rows below it are loose
    };

    // Hands over the rows of a table whose records hold `columns` text or empty fields: first those on its
    // tree in rowid order, then, where a page of the tree is overwritten, those of leaf pages that no tree
    // and no free-page list reaches and whose rows have this shape and no other such table's. (A page past
    // the end of a cut file loses nothing inside the file: loose pages are then not taken, so that free
    // pages with deleted rows are never taken for lost ones.) The sink returns false to stop (a failure to
    // write); readTables() then returns false.
    struct TableShape
    {
        QString name;
        int columns = 0;
    };
    bool readTables(const QList<TableShape>& tables, const RowSink& sink, QList<TableRead>* reads,
                    const std::function<void(qint64 pagesDone)>& progress = {});

    // Takes fields of any kind (numbers, blobs) on the trees, for a check of the pages alone.
    void setAnyValues(bool any) { m_anyValues = any; }

    // The rowids an index's tree holds (its last field), as far as it reads; sorted.
    std::vector<qint64> indexRowids(qint64 root);

private:
    struct Cell;
    const unsigned char* page(qint64 number) const;
    int validBytes(qint64 number) const;
    bool readSchema(int pageSize, int reserved, QList<SchemaEntry>* out, int* score);
    bool walkTable(qint64 number, int depth, int table, int columns, bool strict, const RowSink& sink, TableRead* read,
                   bool* stop);
    void readLeaf(qint64 number, int table, int columns, bool strict, Found found, const RowSink& sink, TableRead* read,
                  bool* stop);
    bool readCell(const unsigned char* p, int at, int limit, int columns, bool strict, qint64* rowid, int* length,
                  bool* partial);
    int leafShape(qint64 number);
    void walkFreelist(qint64 trunk, qint64 expected);
    void collectIndex(qint64 number, int depth, std::vector<qint64>* out);

    int m_fd = -1;
    const unsigned char* m_map = nullptr;
    qint64 m_size = 0;
    int m_pageSize = 0;
    int m_usable = 0;
    qint64 m_pages = 0;
    bool m_headerDamaged = false;
    bool m_freelistDamaged = false;
    bool m_schemaRows = false;
    bool m_anyValues = false;
    QList<SchemaEntry> m_schema;
    std::vector<std::uint8_t> m_used; // 1: on a tree or an overflow chain; 2: free
    QByteArray m_payload;             // a payload put together from its overflow pages
    std::vector<quint32> m_chainMark; // the overflow chain that last read each page
    quint32 m_chain = 0;
    std::vector<PageField> m_fields;
    qint64 m_pagesDone = 0;
    std::function<void(qint64)> m_progress;
};

} // namespace quorvik
