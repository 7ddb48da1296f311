/*
 * Reads a SQLite database file straight from its pages, without SQLite, so that rows can still be
 * recovered from a damaged file. open maps the file read-only and picks the page size and reserved
 * byte count under which the schema rows on page 1 best match their root pages; it then reads the
 * schema, judges the header and walks the freelist. readTables walks each named table's b-tree,
 * handing every row to a RowSink; it marks index pages as used, then reads unreached table leaf
 * pages as loose rows of the one damaged table whose shape they match. In m_used, 1 marks a page
 * reached, 2 a freelist page and 3 a page of an index walk.
 */
#include "data/pagereader.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvik {

namespace {

// Bounds the depth of the recursive tree walks; loops are also caught by the page marks.
constexpr int kMaxDepth = 40; // far deeper than any real tree
// A payload claimed over 1 GiB rejects the cell instead of being allocated for.
constexpr qint64 kMaxPayload = 1 << 30;
constexpr unsigned char kTableLeaf = 0x0d, kTableInterior = 0x05, kIndexLeaf = 0x0a, kIndexInterior = 0x02;

quint32 be16(const unsigned char* p)
{
    // The file stores its integers big-endian; for example, the bytes 0x01 0x02 give 258.
    return (quint32(p[0]) << 8) | p[1];
}

quint32 be32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// A varint at `at` that must end before `limit`; its length, or 0 when it does not fit.
int varint(const unsigned char* p, int at, int limit, qint64* value)
{
    quint64 v = 0;
    // Each of up to eight bytes gives 7 bits, and a set high bit means another byte follows; a
    // ninth byte gives all 8 of its bits. For example, 0x81 0x00 gives (1 << 7) | 0 = 128 in 2
    // bytes.
    for (int i = 0; i < 9; ++i) {
        if (at + i >= limit)
            return 0;
        const unsigned char b = p[at + i];
        if (i == 8) {
            v = (v << 8) | b;
            *value = static_cast<qint64>(v);
            return 9;
        }
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            *value = static_cast<qint64>(v);
            return i + 1;
        }
    }
    return 0;
}

// The bytes a field of this serial type takes; -1 for the reserved types.
qint64 serialSize(qint64 type)
{
    // Types 0 to 11 have fixed sizes, and 10 and 11 are reserved. From 12 on, a type holds (type -
    // 12) / 2 bytes, with even types for blobs and odd types for text; for example, type 19 is a
    // 3-byte text.
    static constexpr int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (type < 0)
        return -1;
    if (type < 12)
        return fixed[type];
    return (type - 12) / 2;
}

// Well-formed UTF-8 without NUL, as the program writes its texts.
bool cleanUtf8(const unsigned char* s, int n)
{
    for (int i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        quint32 cp;
        if ((c & 0xe0) == 0xc0) {
            more = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // All the continuation bytes must lie inside the field.
        if (i + more >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Rejects overlong forms, surrogates and code points past 0x10FFFF. For example, 0xC0 0x80
        // decodes to 0 in a two-byte form and fails the cp < 0x80 test.
        if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10ffff ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += more + 1;
    }
    return true;
}

qint64 bigEndianInteger(const unsigned char* p, int bytes)
{
    // Starting from all ones when the top bit is set sign-extends as the bytes are shifted in; for
    // example, the 2 bytes 0xFF 0xFE give -2.
    quint64 v = (p[0] & 0x80) ? ~quint64(0) : 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return static_cast<qint64>(v);
}

} // namespace

PageReader::~PageReader()
{
    // open can fail after the descriptor was opened, so each resource is released only if it is
    // held.
    if (m_map)
        ::munmap(const_cast<unsigned char*>(m_map), static_cast<size_t>(m_size));
    if (m_fd >= 0)
        ::close(m_fd);
}

const unsigned char* PageReader::page(qint64 number) const
{
    // No range check is made here: callers check the page number with validBytes first. Pages
    // count from 1.
    return m_map + (number - 1) * m_pageSize;
}

int PageReader::validBytes(qint64 number) const
{
    if (number < 1 || number > m_pages)
        return 0;
    const qint64 start = (number - 1) * m_pageSize;
    // The last page of a file whose size is no multiple of the page size is short; for example, a
    // 5000-byte file with 4096-byte pages has a page 2 of 904 valid bytes.
    return static_cast<int>(std::min<qint64>(m_pageSize, m_size - start));
}

bool PageReader::open(const QString& path, QString* error)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_size = info.st_size;
    if (m_size < 512) {
        *error = QStringLiteral("the file is too short to hold a database");
        return false;
    }
    // The mapping lives until the destructor. madvise asks the kernel to read ahead as the walk
    // moves through the file.
    void* map = ::mmap(nullptr, static_cast<size_t>(m_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (map == MAP_FAILED) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_map = static_cast<const unsigned char*>(map);
    ::madvise(map, static_cast<size_t>(m_size), MADV_SEQUENTIAL);

    const bool magic = std::memcmp(m_map, "SQLite format 3\0", 16) == 0;
    // The header holds the page size in two bytes, so a page size of 65536 is written as 1.
    const quint32 stated = be16(m_map + 16) == 1 ? 65536 : be16(m_map + 16);
    const int statedReserved = magic ? m_map[20] : 0;
    // The page size under which most of the schema's root pages read as pages of their kind; the header's
    // own wins a tie.
    int bestSize = 0, bestReserved = 0, bestScore = 0;
    QList<SchemaEntry> best;
    QList<int> sizes;
    // The stated size, when it is a power of two in range, is tried first; a later size needs a
    // strictly higher score, so the header's size wins a tie.
    if (stated >= 512 && stated <= 65536 && (stated & (stated - 1)) == 0)
        sizes << int(stated);
    for (int size = 512; size <= 65536; size *= 2)
        if (!sizes.contains(size))
            sizes << size;
    for (const int size : sizes)
        for (const int reserved : {statedReserved, 0}) {
            // The file format needs at least 480 usable bytes per page.
            if (size - reserved < 480)
                continue;
            QList<SchemaEntry> entries;
            int score = 0;
            if (readSchema(size, reserved, &entries, &score) && score > bestScore) {
                bestScore = score;
                bestSize = size;
                bestReserved = reserved;
                best = entries;
            }
            if (reserved == 0)
                break;
        }
    if (bestScore == 0) {
        *error = QStringLiteral("no list of tables can be read from its pages");
        return false;
    }
    // Read again under the size found, which marks the schema's own pages as used.
    int score = 0;
    m_schema.clear();
    // readSchema also sets m_pageSize, m_usable and m_pages and clears the page marks, so the last
    // call has to be made under the size chosen for all later reads.
    readSchema(bestSize, bestReserved, &m_schema, &score);
    const quint32 statedPages = be32(m_map + 28);
    // m_pages is counted from the file size, so a truncated or extended file shows up as a page
    // count that differs from the header's.
    m_headerDamaged = !magic || int(stated) != m_pageSize || bestReserved != statedReserved ||
                      (be32(m_map + 24) == be32(m_map + 92) && statedPages != 0 && qint64(statedPages) != m_pages);
    // Freelist pages get mark 2, so later walks never read them as rows or as overflow pages.
    if (magic)
        walkFreelist(be32(m_map + 32), be32(m_map + 36));
    return true;
}

void PageReader::walkFreelist(qint64 trunk, qint64 expected)
{
    qint64 found = 0;
    // A trunk page holds a next-trunk number and a leaf count in 8 bytes, followed by 4-byte leaf
    // numbers; for example, 4096 usable bytes allow 1022 leaves.
    const qint64 perTrunk = m_usable / 4 - 2;
    while (trunk != 0) {
        // Any bad trunk stops the walk. Pages marked before it stay marked free, and found >
        // m_pages ends an endless walk.
        if (trunk < 2 || trunk > m_pages || validBytes(trunk) < 8 || m_used[trunk] || found > m_pages) {
            m_freelistDamaged = true;
            return;
        }
        m_used[trunk] = 2;
        ++found;
        const unsigned char* p = page(trunk);
        const qint64 leaves = be32(p + 4);
        if (leaves > perTrunk || 8 + leaves * 4 > validBytes(trunk)) {
            m_freelistDamaged = true;
            return;
        }
        for (qint64 i = 0; i < leaves; ++i) {
            const qint64 leaf = be32(p + 8 + 4 * i);
            if (leaf < 2 || leaf > m_pages || m_used[leaf]) {
                m_freelistDamaged = true;
                return;
            }
            m_used[leaf] = 2;
            ++found;
        }
        trunk = be32(p);
    }
    // The trunks and leaves found together must equal the header's count.
    if (found != expected)
        m_freelistDamaged = true;
}

bool PageReader::readSchema(int pageSize, int reserved, QList<SchemaEntry>* out, int* score)
{
    // The reader's geometry is set as a side effect, so page() and validBytes() follow the size
    // under trial. Slot 0 of each mark array is unused, since pages count from 1.
    m_pageSize = pageSize;
    m_usable = pageSize - reserved;
    m_pages = (m_size + pageSize - 1) / pageSize;
    m_used.assign(static_cast<size_t>(m_pages) + 1, 0);
    m_chainMark.assign(static_cast<size_t>(m_pages) + 1, 0);
    TableRead read;
    bool stop = false;
    // Keeps only five-field rows whose first three fields are text and whose fourth is an integer,
    // the shape of a schema row; the fifth field is not kept.
    const RowSink sink = [&](int, qint64, const std::vector<PageField>& f, bool, Found) {
        if (f.size() != 5 || f[0].kind != PageField::Kind::Text || f[1].kind != PageField::Kind::Text ||
            f[2].kind != PageField::Kind::Text || f[3].kind != PageField::Kind::Integer)
            return true;
        SchemaEntry e;
        e.type = QString::fromUtf8(f[0].data, f[0].size);
        e.name = QString::fromUtf8(f[1].data, f[1].size);
        e.table = QString::fromUtf8(f[2].data, f[2].size);
        e.root = f[3].integer;
        out->append(e);
        return true;
    };
    // Lets readCell accept integer fields while the schema rows are read.
    m_schemaRows = true;
    walkTable(1, 0, -1, 5, false, sink, &read, &stop);
    m_schemaRows = false;
    *score = 0;
    // The score counts the entries whose root page holds a page of the kind their type needs.
    for (const SchemaEntry& e : *out) {
        if (e.root < 2 || e.root > m_pages || validBytes(e.root) < 12)
            continue;
        const unsigned char kind = page(e.root)[0];
        if ((e.type == QLatin1String("table") && (kind == kTableLeaf || kind == kTableInterior)) ||
            (e.type == QLatin1String("index") && (kind == kIndexLeaf || kind == kIndexInterior)))
            ++*score;
    }
    // Any entry read counts as a success, even with a score of 0; open still needs a score above 0
    // to accept a size.
    return !out->isEmpty();
}

bool PageReader::readCell(const unsigned char* p, int at, int limit, int columns, bool strict, qint64* rowid,
                          int* length, bool* partial)
{
    // The program's rows hold text or empty fields only (columns of them, or any number for -1); the schema's
    // rows hold numbers too.
    const bool textOnly = !(m_schemaRows || m_anyValues) || strict;
    qint64 payload = 0;
    int pos = at;
    int n = varint(p, pos, limit, &payload);
    // A payload under 2 bytes cannot hold both a header size and one serial type.
    if (!n || payload < 2 || payload > kMaxPayload)
        return false;
    pos += n;
    n = varint(p, pos, limit, rowid);
    if (!n || *rowid <= 0)
        return false;
    pos += n;
    const qint64 u = m_usable;
    // This is the file format's local-size rule. With u = 4096, maxLocal is 4061 and minLocal is
    // 489; a 5000-byte payload gives k = 489 + 4511 % 4092 = 908 bytes on the page, followed by a
    // 4-byte first overflow page number.
    const qint64 maxLocal = u - 35;
    const qint64 minLocal = ((u - 12) * 32 / 255) - 23;
    qint64 local = payload;
    bool overflow = false;
    if (payload > maxLocal) {
        const qint64 k = minLocal + ((payload - minLocal) % (u - 4));
        local = k <= maxLocal ? k : minLocal;
        overflow = true;
    }
    // A cell that runs past the end of a cut file keeps the fields before the cut.
    const qint64 end = pos + local + (overflow ? 4 : 0);
    const bool cut = end > limit;
    // A cut cell is kept only in a lenient read of a page that is itself short; on a full page, a
    // cell that runs past the end is simply a bad cell.
    if (cut && (strict || limit >= m_usable))
        return false;
    *length = static_cast<int>((cut ? limit : end) - at);
    const unsigned char* data = p + pos;
    qint64 have = cut ? std::min<qint64>(local, limit - pos) : local;
    *partial = cut;
    if (overflow && !cut) {
        // The payload put together from the overflow chain; a chain that breaks leaves the rest unread. A page
        // whose link is wrong is taken as damaged, its bytes with it.
        // The buffer grows with the pages read, never to a size only claimed; a page met twice in one chain
        // ends it (a loop).
        m_payload.resize(static_cast<qsizetype>(local));
        std::memcpy(m_payload.data(), data, static_cast<size_t>(local));
        qint64 next = be32(p + pos + local);
        const qint64 room = u - 4;
        // Each chain gets a new number, and m_chainMark records which chain last took each page,
        // so a loop is found without clearing the array. When the counter wraps to 0, the marks
        // are cleared and counting starts again at 1.
        if (++m_chain == 0) {
            std::fill(m_chainMark.begin(), m_chainMark.end(), 0);
            m_chain = 1;
        }
        while (have < payload) {
            if (next < 2 || next > m_pages || validBytes(next) < m_usable || m_used[next] == 2 ||
                m_chainMark[next] == m_chain)
                break;
            m_chainMark[next] = m_chain;
            const unsigned char* o = page(next);
            const qint64 take = std::min(room, payload - have);
            const qint64 after = be32(o);
            const bool last = have + take >= payload;
            // The last page must link to 0 and every other page to a page in range; on a mismatch
            // the chain ends before that page's bytes are taken.
            if (last ? after != 0 : (after < 2 || after > m_pages))
                break;
            // Each overflow page gives up to u - 4 bytes after its 4-byte link.
            m_payload.append(reinterpret_cast<const char*>(o + 4), static_cast<qsizetype>(take));
            if (m_used[next] == 0)
                m_used[next] = 1;
            have += take;
            next = after;
        }
        // From here on, data points into m_payload, which the next readCell overwrites; the sink
        // has to use the fields before that.
        data = reinterpret_cast<const unsigned char*>(m_payload.constData());
        *partial = have < payload;
    }
    if (have <= 0)
        return false;
    // The record: its header of serial types, then the fields.
    const int avail = static_cast<int>(have);
    qint64 headerSize = 0;
    n = varint(data, 0, avail, &headerSize);
    if (!n || headerSize < 2 || headerSize > payload || headerSize > avail)
        return false;
    m_fields.clear();
    qint64 offset = headerSize;
    // The header's varints run up to headerSize, while field bytes start at headerSize and advance
    // by each type's size.
    for (int h = n; h < headerSize;) {
        qint64 type = 0;
        const int m = varint(data, h, static_cast<int>(headerSize), &type);
        if (!m)
            return false;
        h += m;
        const qint64 size = serialSize(type);
        if (size < 0)
            return false;
        PageField f;
        // Null and odd text types from 13 are always accepted, and any other type fails a
        // text-only read. Otherwise, types 1 to 6 are integers read from their bytes, 8 and 9 are
        // the constants 0 and 1, and the rest are Other.
        if (type == 0) {
            f.kind = PageField::Kind::Null;
        } else if (type >= 13 && type % 2 == 1) {
            f.kind = PageField::Kind::Text;
        } else if (textOnly) {
            return false;
        } else if (type >= 1 && type <= 6) {
            f.kind = PageField::Kind::Integer;
        } else if (type == 8 || type == 9) {
            f.kind = PageField::Kind::Integer;
            f.integer = type - 8;
        } else {
            f.kind = PageField::Kind::Other;
        }
        // A field whose bytes lie beyond what was read is kept as Lost, so the fields after it
        // keep their positions.
        if (f.kind != PageField::Kind::Null && offset + size > avail) {
            f.kind = PageField::Kind::Lost;
        } else if (f.kind == PageField::Kind::Text) {
            f.data = reinterpret_cast<const char*>(data + offset);
            f.size = static_cast<int>(size);
            if (!cleanUtf8(data + offset, f.size)) {
                if (strict)
                    return false;
                f.kind = PageField::Kind::Lost;
                f.data = nullptr;
                f.size = 0;
                *partial = true;
            }
        } else if (f.kind == PageField::Kind::Integer && type <= 6) {
            f.integer = bigEndianInteger(data + offset, static_cast<int>(size));
        }
        if (f.kind == PageField::Kind::Lost)
            *partial = true;
        offset += size;
        m_fields.push_back(f);
        // More than 4096 fields rejects the cell, so that a damaged header cannot grow the list
        // without bound.
        if (m_fields.size() > 4096)
            return false;
    }
    // A row written before a field was added holds fewer fields: the rest are empty. Rows found outside the
    // tree must have the table's exact shape.
    if (offset != payload || (columns > 0 && int(m_fields.size()) > columns) ||
        (columns > 0 && strict && int(m_fields.size()) != columns))
        return false;
    while (columns > 0 && int(m_fields.size()) < columns)
        m_fields.push_back(PageField{});
    // A strict read needs at least one field that is not Null.
    if (strict && std::all_of(m_fields.begin(), m_fields.end(),
                              [](const PageField& f) { return f.kind == PageField::Kind::Null; }))
        return false;
    return true;
}

void PageReader::readLeaf(qint64 number, int table, int columns, bool strict, Found found, const RowSink& sink,
                          TableRead* read, bool* stop)
{
    const unsigned char* p = page(number);
    // Cells are read only within the usable area and within the bytes the file holds.
    const int limit = std::min(validBytes(number), m_usable);
    // Page 1 begins with the 100-byte file header, so its page header starts at offset 100.
    const int top = number == 1 ? 100 : 0;
    if (limit < top + 8) {
        read->damaged = true;
        return;
    }
    const int cells = static_cast<int>(be16(p + top + 3));
    const int pointersEnd = top + 8 + 2 * cells;
    std::vector<std::pair<int, int>> taken; // cells read, as [start, end)
    int bad = 0;
    qint64 rowid = 0;
    int length = 0;
    bool partial = false;
    if (pointersEnd > limit) {
        bad = 1;
    } else {
        for (int i = 0; i < cells && !*stop; ++i) {
            const int at = static_cast<int>(be16(p + top + 8 + 2 * i));
            // A pointer into the header or past the limit counts as a bad cell; bad sets how many
            // rows the content scan below may account for.
            if (at < pointersEnd || at >= limit ||
                !readCell(p, at, limit, columns, strict, &rowid, &length, &partial)) {
                ++bad;
                continue;
            }
            taken.emplace_back(at, at + length);
            ++read->rows;
            read->partial += partial;
            // A false return from the sink stops every walk through *stop.
            if (!sink(table, rowid, m_fields, partial, found))
                *stop = true;
        }
    }
    // When every pointer is good, the page is not scanned.
    if (!bad || *stop)
        return;
    read->damaged = true;
    // Some cell pointers are wrong: the cells are looked for in the page's content itself, past the free
    // blocks (deleted rows) and the cells already read.
    for (qint64 at = be16(p + top + 1), guard = 0; at != 0 && guard < 1024; ++guard) {
        if (at < pointersEnd || at + 4 > limit)
            break;
        const int size = static_cast<int>(be16(p + at + 2));
        if (size < 4 || at + size > limit)
            break;
        taken.emplace_back(int(at), int(at) + size);
        const qint64 next = be16(p + at);
        if (next != 0 && next <= at)
            break;
        at = next;
    }
    int start = static_cast<int>(be16(p + top + 5));
    // A content start of 0 means 65536 on 64 KiB pages. A start outside [floor, limit) falls back
    // to the end of the pointer array, so the whole content area is scanned.
    if (start == 0 && m_pageSize == 65536)
        start = 65536;
    const int floor = pointersEnd <= limit ? pointersEnd : top + 8;
    if (start < floor || start >= limit)
        start = floor;
    std::sort(taken.begin(), taken.end());
    int found0 = 0;
    // Every offset outside the taken ranges is tried as a strict cell; a hit jumps past its
    // length, and a miss moves one byte on.
    for (int at = start; at < limit && !*stop;) {
        const auto inside = std::find_if(taken.begin(), taken.end(),
                                         [at](const std::pair<int, int>& r) { return at >= r.first && at < r.second; });
        if (inside != taken.end()) {
            at = inside->second;
            continue;
        }
        if (readCell(p, at, limit, columns, true, &rowid, &length, &partial)) {
            ++found0;
            ++read->rows;
            read->partial += partial;
            taken.emplace_back(at, at + length);
            if (!sink(table, rowid, m_fields, partial, Found::Loose))
                *stop = true;
            at += length;
        } else {
            ++at;
        }
    }
    // Rows found by the scan are set against the bad pointers; for example, 5 bad pointers and 3
    // rows found leave 2 unreadable.
    read->unreadable += std::max(0, bad - found0);
}

bool PageReader::walkTable(qint64 number, int depth, int table, int columns, bool strict, const RowSink& sink,
                           TableRead* read, bool* stop)
{
    if (*stop)
        return false;
    // The mark stops a page from being read twice, which also ends loops of child pointers.
    if (number < 1 || number > m_pages || depth > kMaxDepth || m_used[number] || validBytes(number) < 12) {
        // A page past the end of a cut file, or one reached twice: nothing of the tree is lost inside the file.
        read->damaged = true;
        return false;
    }
    m_used[number] = 1;
    ++m_pagesDone;
    // Progress is reported every 256 pages.
    if (m_progress && (m_pagesDone & 255) == 0)
        m_progress(m_pagesDone);
    const unsigned char* p = page(number);
    const int top = number == 1 ? 100 : 0;
    const unsigned char kind = p[top];
    if (kind == kTableLeaf) {
        readLeaf(number, table, columns, strict, Found::Tree, sink, read, stop);
        return true;
    }
    if (kind != kTableInterior) {
        // A page of the tree overwritten: the pages below it are still in the file, reached by no tree.
        read->damaged = true;
        read->lostBranches = true;
        return false;
    }
    const int limit = std::min(validBytes(number), m_usable);
    const int cells = static_cast<int>(be16(p + top + 3));
    // Interior pages have a 12-byte header whose last 4 bytes hold the rightmost child.
    const int pointersEnd = top + 12 + 2 * cells;
    if (pointersEnd > limit) {
        read->damaged = true;
        read->lostBranches = true;
    } else {
        for (int i = 0; i < cells && !*stop; ++i) {
            const int at = static_cast<int>(be16(p + top + 12 + 2 * i));
            // An interior cell holds a 4-byte child page number followed by a rowid varint, so it
            // takes at least 5 bytes.
            if (at < pointersEnd || at + 5 > limit) {
                read->damaged = true;
                read->lostBranches = true;
                continue;
            }
            walkTable(be32(p + at), depth + 1, table, columns, strict, sink, read, stop);
        }
    }
    // The rightmost child is walked after the cells' children, keeping rows in the tree's rowid
    // order.
    walkTable(be32(p + top + 8), depth + 1, table, columns, strict, sink, read, stop);
    return true;
}

int PageReader::leafShape(qint64 number)
{
    const unsigned char* p = page(number);
    const int limit = std::min(validBytes(number), m_usable);
    if (limit < 8)
        return -1;
    // The page header is read at offset 0, because callers pass only pages from 2 on.
    const int cells = static_cast<int>(be16(p + 3));
    const int pointersEnd = 8 + 2 * cells;
    if (cells == 0 || pointersEnd > limit)
        return -1;
    // Votes on the field count of the first 16 cells: a match adds one, a mismatch takes one away,
    // and a cell met at zero votes sets the candidate. For example, 7,7,3,7 ends at 7 with two
    // votes, and 7,3,3 ends at 3.
    int shape = -1, votes = 0;
    qint64 rowid;
    int length;
    bool partial;
    for (int i = 0; i < cells && i < 16; ++i) {
        const int at = static_cast<int>(be16(p + 8 + 2 * i));
        // A column count of -1 with strict reading accepts any field count, but text fields only.
        if (at < pointersEnd || at >= limit || !readCell(p, at, limit, -1, true, &rowid, &length, &partial))
            continue;
        const int columns = static_cast<int>(m_fields.size());
        if (votes == 0)
            shape = columns;
        votes += columns == shape ? 1 : -1;
    }
    return votes > 0 ? shape : -1;
}

bool PageReader::readTables(const QList<TableShape>& tables, const RowSink& sink, QList<TableRead>* reads,
                            const std::function<void(qint64)>& progress)
{
    m_progress = progress;
    m_pagesDone = 0;
    reads->clear();
    bool stop = false;
    for (int t = 0; t < tables.size() && !stop; ++t) {
        TableRead read;
        qint64 root = 0;
        // The last schema entry with the table's name wins. A table that is missing, or whose root
        // is under 2, is counted as damaged with lost branches, so loose pages can still be given
        // to it.
        for (const SchemaEntry& e : m_schema)
            if (e.type == QLatin1String("table") && e.name == tables.at(t).name)
                root = e.root;
        if (root < 2)
            read.damaged = read.lostBranches = true;
        else
            walkTable(root, 0, t, tables.at(t).columns, false, sink, &read, &stop);
        reads->append(read);
    }
    // The index trees are marked as used too, so that their pages are never read as loose rows.
    for (const SchemaEntry& e : m_schema)
        if (e.type == QLatin1String("index")) {
            std::vector<qint64> ignored;
            // The index walk leaves its pages at mark 3, which the loose-leaf scan below skips
            // like any other mark.
            collectIndex(e.root, 0, &ignored);
        }
    // Leaf pages no tree reaches, taken for the one damaged table whose rows have their shape.
    for (qint64 number = 2; number <= m_pages && !stop; ++number) {
        if (m_used[number] || validBytes(number) < 8 || page(number)[0] != kTableLeaf)
            continue;
        const int shape = leafShape(number);
        int owner = -1, owners = 0;
        for (int t = 0; t < tables.size(); ++t)
            if ((*reads)[t].lostBranches && tables.at(t).columns == shape) {
                owner = t;
                ++owners;
            }
        // When no damaged table, or more than one, has the page's shape, the page is left unread.
        if (owners != 1)
            continue;
        m_used[number] = 1;
        readLeaf(number, owner, shape, true, Found::Loose, sink, &(*reads)[owner], &stop);
    }
    m_progress = {};
    // Returns false when the sink asked to stop.
    return !stop;
}

void PageReader::collectIndex(qint64 number, int depth, std::vector<qint64>* out)
{
    // Freelist pages end the walk. Mark 3 is set before the kind is checked, so a page that is not
    // an index page is still marked.
    if (number < 2 || number > m_pages || depth > kMaxDepth || m_used[number] == 2 || validBytes(number) < 12)
        return;
    if (m_used[number] == 3)
        return; // reached twice: a loop
    m_used[number] = 3;
    const unsigned char* p = page(number);
    const unsigned char kind = p[0];
    if (kind != kIndexLeaf && kind != kIndexInterior)
        return;
    // Index leaves have an 8-byte header and interior pages a 12-byte one.
    const int top = kind == kIndexLeaf ? 8 : 12;
    const int limit = std::min(validBytes(number), m_usable);
    const int cells = static_cast<int>(be16(p + 3));
    const int pointersEnd = top + 2 * cells;
    if (pointersEnd > limit)
        return;
    // Index cells keep at most this many bytes on the page; for example, u = 4096 gives 1025 - 23
    // = 1002.
    const qint64 maxLocal = ((m_usable - 12) * 64 / 255) - 23;
    for (int i = 0; i < cells; ++i) {
        int at = static_cast<int>(be16(p + top + 2 * i));
        if (at < pointersEnd || at >= limit)
            continue;
        if (kind == kIndexInterior) {
            if (at + 4 > limit)
                continue;
            collectIndex(be32(p + at), depth + 1, out);
            // An interior index cell puts its left child before the key; the key's own rowid is
            // collected too.
            at += 4;
        }
        qint64 payload = 0;
        int n = varint(p, at, limit, &payload);
        if (!n || payload > maxLocal || at + n + payload > limit)
            continue; // a key too long for the page: its rowid is on overflow pages, left out
        const unsigned char* data = p + at + n;
        const int size = static_cast<int>(payload);
        qint64 headerSize = 0;
        n = varint(data, 0, size, &headerSize);
        if (!n || headerSize > size)
            continue;
        qint64 offset = headerSize, lastType = -1, lastOffset = 0;
        bool ok = true;
        for (int h = n; h < headerSize && ok;) {
            qint64 type = 0;
            const int m = varint(data, h, static_cast<int>(headerSize), &type);
            const qint64 bytes = serialSize(type);
            ok = m > 0 && bytes >= 0;
            h += m;
            lastType = type;
            lastOffset = offset;
            offset += bytes;
        }
        // The rowid is the key's last field and must be an integer type: 1 to 6, or 8 and 9 for
        // the constants 0 and 1.
        if (!ok || offset != size || lastType < 1 || lastType > 9 || lastType == 7)
            continue;
        const qint64 rowid =
            lastType >= 8 ? lastType - 8 : bigEndianInteger(data + lastOffset, static_cast<int>(serialSize(lastType)));
        if (rowid > 0)
            out->push_back(rowid);
    }
    if (kind == kIndexInterior)
        collectIndex(be32(p + 8), depth + 1, out);
}

// Returns the rowids that the index tree rooted at root lists, sorted and without duplicates.
// Marks of 3 are set back to 1 both before and after the walk, so an earlier walk does not block
// this one and its pages stay marked as used.
std::vector<qint64> PageReader::indexRowids(qint64 root)
{
    // The marks of an earlier walk of the same tree are taken back first.
    for (auto& mark : m_used)
        if (mark == 3)
            mark = 1;
    std::vector<qint64> rowids;
    collectIndex(root, 0, &rowids);
    for (auto& mark : m_used)
        if (mark == 3)
            mark = 1;
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    return rowids;
}

} // namespace quorvik
