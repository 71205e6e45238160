// The settings store in an SQLite file: loading SQLite when the first store file is opened,
// the connection with its kept statements, opening and checking the file, and the operations
// of the registry on it.
#include "platform/registry_backend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"

namespace qor::platform::registrystore {

std::atomic<unsigned> fileCommits{0};

// ---- SQLite plumbing ----------------------------------------------------------------------

// SQLite is loaded when the first store file is opened, not with the program: a program that
// keeps its settings in memory (a validation run from a shell) then maps and relocates none
// of it, and SQLite binds all its symbols at load. A host that links SQLite itself gets that
// same copy back, so that the process holds one SQLite (two would not see each other's file
// locks).
const char kSqliteLibrary[] = "libsqlite3.so.0";

namespace {

// How long an access waits for another program's write to end before the store counts as
// unusable (reported once; the program then goes on with its defaults).
constexpr int kBusyTimeoutMs = 2000;

#define QOR_SQLITE_CALLS(X)                                                                               \
    X(bind_blob)                                                                                          \
    X(bind_int64)                                                                                         \
    X(bind_text)                                                                                          \
    X(busy_timeout) X(changes) X(clear_bindings) X(close_v2) X(column_blob) X(column_bytes) X(column_int) \
        X(column_int64) X(column_text) X(config) X(errcode) X(errmsg) X(errstr) X(exec)                   \
            X(extended_result_codes) X(finalize) X(free) X(get_autocommit) X(mprintf) X(open_v2)          \
                X(prepare_v2) X(prepare_v3) X(reset) X(step)

struct SqliteCalls {
#define QOR_SQLITE_POINTER(name) decltype(&::sqlite3_##name) name = nullptr;
    QOR_SQLITE_CALLS(QOR_SQLITE_POINTER)
#undef QOR_SQLITE_POINTER
};
SqliteCalls sqlite;

void configureSqlite();

// The statements every lookup and write runs: prepared once per connection and kept, since
// preparing (parsing) a statement costs far more than running it on a store this small.
const char kSelectChildSql[] = "SELECT id FROM keys WHERE parent = ? AND lname = ?";
const char kInsertKeySql[] = "INSERT OR IGNORE INTO keys(parent, name, lname) VALUES (?, ?, ?)";
const char kSelectValueSql[] = "SELECT type, data FROM vals WHERE key = ? AND lname = ?";
const char kUpsertValueSql[] =
    "INSERT INTO vals(key, name, lname, type, data) VALUES (?, ?, ?, ?, ?)"
    " ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data";
const char kDeleteValueSql[] = "DELETE FROM vals WHERE key = ? AND lname = ?";
// The read transaction that the reads of one operation share (see ReadScope).
const char kBeginReadSql[] = "BEGIN";
const char kCommitReadSql[] = "COMMIT";

struct KeptStatement {
    const char* sql;
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
};

class StatementCache {
public:
    KeptStatement* find(const char* sql)
    {
        for (KeptStatement& kept : kept_)
            if (kept.sql == sql) return &kept;
        return nullptr;
    }
    void finalizeAll()
    {
        for (KeptStatement& kept : kept_) {
            sqlite.finalize(kept.stmt);
            kept.stmt = nullptr;
        }
    }
    // Forgets the statements without touching them (see Store::abandon).
    void forget()
    {
        for (KeptStatement& kept : kept_) kept.stmt = nullptr;
    }

private:
    KeptStatement kept_[7] = {{kSelectChildSql}, {kInsertKeySql}, {kSelectValueSql}, {kUpsertValueSql},
                              {kDeleteValueSql}, {kBeginReadSql}, {kCommitReadSql}};
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    KeptStatement* kept = nullptr;
    Stmt(sqlite3* db, const char* sql, int* rc) { *rc = sqlite.prepare_v2(db, sql, -1, &s, nullptr); }
    // A kept statement when there is one and it is free (it is reset and returned at the end),
    // else one of its own.
    Stmt(StatementCache& cache, sqlite3* db, const char* sql, int* rc)
    {
        KeptStatement* slot = cache.find(sql);
        if (slot && slot->stmt && !slot->busy) {
            s = slot->stmt;
        } else {
            *rc = sqlite.prepare_v3(db, sql, -1, slot ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
            if (*rc != SQLITE_OK) return;
            if (slot && !slot->stmt) slot->stmt = s;
        }
        *rc = SQLITE_OK;
        if (slot && slot->stmt == s) {
            slot->busy = true;
            kept = slot;
        }
    }
    ~Stmt()
    {
        if (!kept) {
            sqlite.finalize(s);
            return;
        }
        sqlite.reset(s);
        sqlite.clear_bindings(s);
        kept->busy = false;
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    void text(int i, const std::string& v)
    {
        sqlite.bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void blob(int i, const std::string& v)
    {
        sqlite.bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void int64(int i, int64_t v) { sqlite.bind_int64(s, i, v); }
    std::string columnText(int i)
    {
        const unsigned char* p = sqlite.column_text(s, i);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite.column_bytes(s, i)))
                 : std::string();
    }
    std::string columnBlob(int i)
    {
        const void* p = sqlite.column_blob(s, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite.column_bytes(s, i)))
                 : std::string();
    }
};

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " lname TEXT NOT NULL, UNIQUE(parent, lname));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL, name TEXT NOT NULL, lname TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, lname));"
    "INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
    " (4, 0, 'HKEY_USERS', 'hkey_users');"
    "INSERT OR IGNORE INTO keys(parent, name, lname) VALUES (4, '.DEFAULT', '.default');";

// One connection, used under the store mutex only.
class Store final : public Backend {
public:
    ~Store() override
    {
        if (!db_) return;
        statements_.finalizeAll();
        sqlite.close_v2(db_);
    }

    // Opens the file; on failure answers false with a reason and leaves no connection. A
    // quick connection neither checks the whole file nor waits for the disk (see
    // registryReopen).
    bool openFile(const std::string& path, bool quick, std::string& why)
    {
        path_ = path;
        quick_ = quick;
        // A file already there has its folder; one still empty is set up as a new store.
        struct stat st;
        const bool exists = ::stat(path.c_str(), &st) == 0;
        const bool fresh = !exists || st.st_size == 0;
        const size_t slash = path.rfind('/');
        if (!exists && slash != std::string::npos && slash > 0) makeFolders(path.substr(0, slash), 0700);
        // A store this start makes is made here, so that a failure removes only a file this
        // start made: another program may have made the file meanwhile and use it already.
        // No connection can have a lock on a file that did not exist, so the descriptor
        // closed here drops none (closing any descriptor of a file drops every lock the
        // process holds on it, SQLite's included).
        bool madeHere = false;
        if (!exists) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                madeHere = true;
                ::close(fd);
            }
        }
        // A store this user may not write is read all the same, and its writes fail.
        readOnly_ = exists && !fresh && ::access(path.c_str(), W_OK) != 0;
        int rc = readOnly_ ? openReadOnly(path)
                           : sqlite.open_v2(path.c_str(), &db_,
                                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                            nullptr);
        // The message of the call that failed: a later call (the set-up's restore of its
        // settings) would put "not an error" in its place.
        std::string message;
        if (rc == SQLITE_OK) rc = prepare(fresh, message);
        if (rc == SQLITE_OK && quick) {
            syncLevel_ = synchronousLevel();
            rc = sqlite.exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) message = sqlite.errmsg(db_);
        }
        if (rc != SQLITE_OK) {
            const int primary = rc & 0xff;
            why = !message.empty() ? message : db_ ? sqlite.errmsg(db_) : sqlite.errstr(rc);
            if (primary == SQLITE_CORRUPT) why = "the file is damaged";
            if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) why = kLockedReason;
            if (primary == SQLITE_FULL)
                why =
                    kNoSpaceReason + (slash == std::string::npos ? std::string(".") : path.substr(0, slash));
            statements_.finalizeAll();
            sqlite.close_v2(db_);
            db_ = nullptr;
            // A store this start made holds nothing: it goes, so that no file half made is
            // left for the person to wonder about. Not while another program holds it: that
            // one found the new file and is making or using it.
            if (madeHere && primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
                for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
            return false;
        }
        return true;
    }

    bool checkNow() override
    {
        if (!quick_ || !db_) return true;
        quick_ = false;
        if (syncLevel_ > 1) {
            const std::string restore = "PRAGMA synchronous=" + std::to_string(syncLevel_);
            sqlite.exec(db_, restore.c_str(), nullptr, nullptr, nullptr);
        }
        const int rc = integrityCheck();
        if (rc == SQLITE_OK) return true;
        note(rc);
        if (!broken_ || (rc & 0xff) == SQLITE_CORRUPT)
            brokenReason_ = (rc & 0xff) == SQLITE_CORRUPT ? "the file is damaged" : sqlite.errmsg(db_);
        broken_ = true;
        return false;
    }

    bool beginBatch() override { return !readOnly_ && begin(); }
    void endBatch() override { finish(Rc::Ok); }
    void abandon() override
    {
        statements_.forget();
        db_ = nullptr;
    }

    Rc findKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id) override
    {
        id = rootId(root);
        if (id == 0) return Rc::NotFound;
        if (names.empty()) return Rc::Ok;
        if (!create) {
            ReadScope scope(*this, names.size() > 1);
            return lookupPath(names, id);
        }
        // Keys that exist already (the common case: a program opens the same keys at every
        // start) need no write transaction.
        int64_t found = id;
        Rc existing;
        {
            ReadScope scope(*this, names.size() > 1);
            existing = lookupPath(names, found);
        }
        if (existing != Rc::NotFound) {
            if (existing == Rc::Ok) id = found;
            return existing;
        }
        if (!begin()) return Rc::Failed;
        Rc r = Rc::Ok;
        for (const std::string& name : names) {
            int rc;
            Stmt ins(statements_, db_, kInsertKeySql, &rc);
            if (!ok(rc)) {
                r = Rc::Failed;
                break;
            }
            ins.int64(1, id);
            ins.text(2, name);
            ins.text(3, folded(name));
            if (!ok(sqlite.step(ins.s))) {
                r = Rc::Failed;
                break;
            }
            r = childId(id, name, id);
            if (r != Rc::Ok) {
                r = Rc::Failed;
                break;
            }
        }
        return finish(r);
    }

    Rc getValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t& type,
                std::string& data) override
    {
        ReadScope scope(*this, !names.empty());
        int64_t id;
        Rc r = findKey(root, names, false, id);
        if (r != Rc::Ok) return r;
        int rc;
        Stmt q(statements_, db_, kSelectValueSql, &rc);
        if (!ok(rc)) return Rc::Failed;
        q.int64(1, id);
        q.text(2, folded(name));
        rc = sqlite.step(q.s);
        if (rc == SQLITE_DONE) return Rc::NotFound;
        if (rc != SQLITE_ROW) return note(rc), Rc::Failed;
        type = static_cast<uint32_t>(sqlite.column_int64(q.s, 0));
        data = q.columnBlob(1);
        return Rc::Ok;
    }

    Rc setValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t type,
                const std::string& data) override
    {
        if (!begin()) return Rc::Failed;
        int64_t id;
        Rc r = findKey(root, names, false, id);
        if (r == Rc::Ok) {
            int rc;
            Stmt up(statements_, db_, kUpsertValueSql, &rc);
            if (!ok(rc)) {
                r = Rc::Failed;
            } else {
                up.int64(1, id);
                up.text(2, name);
                up.text(3, folded(name));
                up.int64(4, type);
                up.blob(5, data);
                if (!ok(sqlite.step(up.s))) r = Rc::Failed;
            }
        }
        return finish(r);
    }

    Rc deleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name) override
    {
        if (!begin()) return Rc::Failed;
        int64_t id;
        Rc r = findKey(root, names, false, id);
        if (r == Rc::Ok) {
            int rc;
            Stmt del(statements_, db_, kDeleteValueSql, &rc);
            if (!ok(rc)) {
                r = Rc::Failed;
            } else {
                del.int64(1, id);
                del.text(2, folded(name));
                if (!ok(sqlite.step(del.s)))
                    r = Rc::Failed;
                else if (sqlite.changes(db_) == 0)
                    r = Rc::NotFound;
            }
        }
        return finish(r);
    }

    Rc deleteKey(HKEY root, const std::vector<std::string>& names) override
    {
        if (names.empty()) return Rc::Failed;  // never a root
        if (!begin()) return Rc::Failed;
        int64_t id;
        Rc r = findKey(root, names, false, id);
        if (r == Rc::Ok) {
            static const char* const sql[] = {
                "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL"
                " SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id)"
                " DELETE FROM vals WHERE key IN sub",
                "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL"
                " SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id)"
                " DELETE FROM keys WHERE id IN sub",
            };
            for (const char* s : sql) {
                int rc;
                Stmt del(db_, s, &rc);
                if (!ok(rc)) {
                    r = Rc::Failed;
                    break;
                }
                del.int64(1, id);
                if (!ok(sqlite.step(del.s))) {
                    r = Rc::Failed;
                    break;
                }
            }
        }
        return finish(r);
    }

    Rc listNames(HKEY root, const std::vector<std::string>& names, bool keys,
                 std::vector<std::string>& out) override
    {
        out.clear();
        ReadScope scope(*this, !names.empty());
        int64_t id;
        Rc r = findKey(root, names, false, id);
        if (r != Rc::Ok) return r;
        int rc;
        Stmt q(db_,
               keys ? "SELECT name FROM keys WHERE parent = ? ORDER BY lname"
                    : "SELECT name FROM vals WHERE key = ? ORDER BY rowid",
               &rc);
        if (!ok(rc)) return Rc::Failed;
        q.int64(1, id);
        while ((rc = sqlite.step(q.s)) == SQLITE_ROW) out.push_back(q.columnText(0));
        if (rc != SQLITE_DONE) {
            note(rc);
            out.clear();
            return Rc::Failed;
        }
        return Rc::Ok;
    }

private:
    // The reads of one operation (the keys of a path, then a value or the names below it) run
    // in one read transaction. In WAL mode every transaction takes and gives back a read lock
    // on the shared-memory file and looks at the file's size: a path of four keys read in a
    // transaction per statement pays that five times. Nothing is done inside a write (it has
    // its own transaction), inside a scope already open, or for the store in memory.
    class ReadScope {
    public:
        ReadScope(Store& store, bool wanted) : store_(store), began_(wanted && store.beginRead()) {}
        ~ReadScope()
        {
            if (began_) store_.endRead();
        }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Store& store_;
        bool began_;
    };

    bool beginRead()
    {
        if (depth_ > 0 || !sqlite.get_autocommit(db_)) return false;
        int rc;
        Stmt q(statements_, db_, kBeginReadSql, &rc);
        return rc == SQLITE_OK && sqlite.step(q.s) == SQLITE_DONE;
    }

    void endRead()
    {
        int rc;
        Stmt q(statements_, db_, kCommitReadSql, &rc);
        if (rc == SQLITE_OK && sqlite.step(q.s) == SQLITE_DONE) return;
        if (!sqlite.get_autocommit(db_)) sqlite.exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Sets the connection up and checks the file: the tables made when missing, then the
    // integrity check. An existing store is looked at in one read transaction.
    int prepare(bool fresh, std::string& message)
    {
        sqlite.busy_timeout(db_, kBusyTimeoutMs);
        sqlite.extended_result_codes(db_, 0);
        // A file just made holds nothing that could be lost: it is set up (the change to WAL
        // mode, then the tables) without waiting for the disk after every step. The normal
        // level still writes in an order that keeps the file whole; a power cut at worst
        // takes the fresh tables with it, and the next start makes them again. Every later
        // write waits for the disk as before.
        if (!fresh) {
            const int rc = makeReady();
            if (rc != SQLITE_OK) message = sqlite.errmsg(db_);
            return rc;
        }
        const int level = synchronousLevel();
        if (level > 1) sqlite.exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        const int rc = makeReady();
        if (rc != SQLITE_OK) message = sqlite.errmsg(db_);
        if (level > 1) {
            const std::string restore = "PRAGMA synchronous=" + std::to_string(level);
            sqlite.exec(db_, restore.c_str(), nullptr, nullptr, nullptr);
        }
        return rc;
    }

    // How long a commit waits for the disk (the level of PRAGMA synchronous); -1 unknown.
    int synchronousLevel()
    {
        int rc;
        Stmt q(db_, "PRAGMA synchronous", &rc);
        return rc == SQLITE_OK && sqlite.step(q.s) == SQLITE_ROW ? sqlite.column_int(q.s, 0) : -1;
    }

    // Whether the file is in WAL mode already (the mode stays with the file, and the first
    // read of the connection finds it there), so that opening it sets nothing. Asked through
    // SQLite: a descriptor of the file opened and closed beside it would drop the locks of
    // every connection of this process.
    bool inWal()
    {
        int rc;
        Stmt q(db_, "PRAGMA journal_mode", &rc);
        return rc == SQLITE_OK && sqlite.step(q.s) == SQLITE_ROW && q.columnText(0) == "wal";
    }

    // Opens a file this user may not write: read-only, and when its log's shared index
    // cannot be made beside it (a folder this user may not write either), as a file nobody
    // changes meanwhile.
    int openReadOnly(const std::string& path)
    {
        int rc = sqlite.open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite.busy_timeout(db_, kBusyTimeoutMs);
            rc = sqlite.exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) return rc;
        }
        sqlite.close_v2(db_);
        db_ = nullptr;
        char* uri = sqlite.mprintf("file:%s?immutable=1", path.c_str());
        if (!uri) return SQLITE_NOMEM;
        rc = sqlite.open_v2(uri, &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite.free(uri);
        return rc;
    }

    int makeReady()
    {
        if (readOnly_) {
            ReadScope scope(*this, true);
            if (!schemaReady()) return SQLITE_READONLY;  // nothing to read, and nothing can be made
            return quick_ ? SQLITE_OK : integrityCheck();
        }
        bool ready;
        {
            ReadScope scope(*this, true);
            ready = schemaReady();
            // Locked by another program: waited for once is enough.
            const int last = sqlite.errcode(db_) & 0xff;
            if (!ready && (last == SQLITE_BUSY || last == SQLITE_LOCKED)) return SQLITE_BUSY;
        }
        int rc = inWal() ? SQLITE_OK : sqlite.exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        if (ready) return quick_ ? SQLITE_OK : integrityCheck();
        rc = sqlite.exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite.exec(db_, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            sqlite.exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
        rc = sqlite.exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return rc == SQLITE_OK && !quick_ ? integrityCheck() : rc;
    }

    // True when the tables and the root keys the schema makes are all there already, so that
    // opening an existing store writes nothing (the schema's inserts would change no row).
    bool schemaReady()
    {
        int rc;
        {
            // Prepared only to see that the values table is there; kept for the reads.
            Stmt values(statements_, db_, kSelectValueSql, &rc);
            if (rc != SQLITE_OK) return false;
        }
        static const char* const roots[] = {"hkey_classes_root", "hkey_current_user", "hkey_local_machine",
                                            "hkey_users"};
        for (const char* root : roots)
            if (!hasChild(0, root)) return false;
        return hasChild(4, ".default");
    }

    bool hasChild(int64_t parent, const char* lname)
    {
        int rc;
        Stmt q(statements_, db_, kSelectChildSql, &rc);
        if (rc != SQLITE_OK) return false;
        q.int64(1, parent);
        sqlite.bind_text(q.s, 2, lname, -1, SQLITE_STATIC);
        return sqlite.step(q.s) == SQLITE_ROW;
    }

    // A damaged page far from the header shows only when it is read; check once, so that a
    // damaged file is reported at the start instead of failing one read in the middle. The
    // whole check, indexes against their tables too (a damaged index would let every save
    // add a duplicate row): the store is small. Only the file is checked: checking every
    // schema would set up the empty temporary one first.
    int integrityCheck()
    {
        int rc;
        Stmt q(db_, "PRAGMA main.integrity_check(1)", &rc);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite.step(q.s);
        if (rc != SQLITE_ROW) return rc;
        return q.columnText(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }

    Rc lookupPath(const std::vector<std::string>& names, int64_t& id)
    {
        for (const std::string& name : names) {
            Rc r = childId(id, name, id);
            if (r != Rc::Ok) return r;
        }
        return Rc::Ok;
    }

    Rc childId(int64_t parent, const std::string& name, int64_t& id)
    {
        int rc;
        Stmt q(statements_, db_, kSelectChildSql, &rc);
        if (!ok(rc)) return Rc::Failed;
        q.int64(1, parent);
        q.text(2, folded(name));
        rc = sqlite.step(q.s);
        if (rc == SQLITE_DONE) return Rc::NotFound;
        if (rc != SQLITE_ROW) return note(rc), Rc::Failed;
        id = sqlite.column_int64(q.s, 0);
        return Rc::Ok;
    }

    // Writes nest: an outer write's transaction covers the lookups inside it.
    bool begin()
    {
        if (depth_++ > 0) return true;
        if (ok(sqlite.exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr))) return true;
        depth_ = 0;
        return false;
    }

    Rc finish(Rc r)
    {
        if (--depth_ > 0) return r;
        if (r == Rc::Failed) {
            sqlite.exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return r;
        }
        if (!ok(sqlite.exec(db_, "COMMIT", nullptr, nullptr, nullptr))) {
            sqlite.exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return Rc::Failed;
        }
        ++fileCommits;
        return r;
    }

    bool ok(int rc)
    {
        if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        note(rc);
        return false;
    }

    void note(int rc)
    {
        const int primary = rc & 0xff;
        // A store another program keeps locked past the wait is given up like a damaged one:
        // every later access would wait again.
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR ||
            primary == SQLITE_CANTOPEN || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            if (!broken_)
                brokenReason_ =
                    primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? kLockedReason : sqlite.errmsg(db_);
            broken_ = true;
        }
    }

    sqlite3* db_ = nullptr;
    StatementCache statements_;
    int depth_ = 0;
    bool quick_ = false;
    // The level of PRAGMA synchronous a quick connection left for NORMAL.
    int syncLevel_ = -1;
};

// The store is a few pages, read at every start: SQLite's bulk page-cache allocation (about
// twenty cache lines, each made and linked when a connection opens) costs a short run more
// fresh pages than the handful of pages it serves; without it each page is allocated as it is
// read. Nothing reads SQLite's memory statistics, which take a lock around every allocation
// and every release. Set before SQLite is first used in the process; should the host have
// started SQLite already, its settings stay (the calls are then refused).
void configureSqlite()
{
    sqlite.config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    sqlite.config(SQLITE_CONFIG_MEMSTATUS, 0);
}

}  // namespace

bool sqliteLoaded()
{
    static const bool loaded = [] {
        void* library = dlopen(kSqliteLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool all = true;
#define QOR_SQLITE_BIND(name)                                                                \
    sqlite.name = reinterpret_cast<decltype(sqlite.name)>(dlsym(library, "sqlite3_" #name)); \
    all = all && sqlite.name;
        QOR_SQLITE_CALLS(QOR_SQLITE_BIND)
#undef QOR_SQLITE_BIND
        if (all) configureSqlite();
        return all;
    }();
    return loaded;
}

std::unique_ptr<Backend> openFileStore(const std::string& path, bool quick, std::string& why)
{
    auto s = std::make_unique<Store>();
    if (!s->openFile(path, quick, why)) return nullptr;
    return s;
}

}  // namespace qor::platform::registrystore
