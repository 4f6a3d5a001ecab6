#ifndef FWR_COMMON_HINTENT_HINTENT_H
#define FWR_COMMON_HINTENT_HINTENT_H

#include <QHash>
#include <QList>
#include <QVector>
#include <QMetaType>
#include <QMultiHash>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>

#include "common/hintent/dbconnectionpool.h"

class CHIntent;
class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;
namespace Json {
class Value;
}

// Member value types beyond the plain ones.
typedef QSharedPointer<CHIntent> HSharedPtr;   // one child record
typedef QList<HSharedPtr> HIntentList;          // child records, in order
typedef QList<qlonglong> IntList;
typedef QList<double> DoubleList;
typedef QList<bool> BoolList;

// Link rows of one parent: child id -> child class + "_h_" + member name.
// One id may carry several entries.
typedef QMultiHash<int, QString> HLinkMap;

// An id query: the statement text with one placeholder per value, and the
// values bound to them in order as text. An empty sql means "no query".
struct SIdQuery
{
    QString sql;
    QStringList values;
};

// A record of named, typed members, stored as one row of the table named by
// its class name. Children live in HSharedPtr and HIntentList members.
//
// Accessors never throw, log or print: a refusal is a false result, a null
// pointer or a sentinel default with *ok false. Callers test ok, not the value.
class CHIntent
{
public:
    // =====================================================================
    // Record model (hintent.cpp)
    // =====================================================================

    // Sentinel defaults of the getters.
    static constexpr qlonglong kMissingLongLong = -3276890;
    static constexpr qlonglong kMissingIntListItem = -32768;
    static constexpr double kMissingDouble = -65335.0;

    CHIntent();
    explicit CHIntent(const QString &className);
    CHIntent(const CHIntent &other);
    virtual CHIntent &operator=(const CHIntent &other);
    virtual ~CHIntent();
    virtual CHIntent *clone() const;    // owned by the caller
    virtual CHIntent *create() const;   // owned by the caller

    // Storing (hintent_save.cpp), deleting (hintent_delete.cpp).
    virtual int save(int attachableId = -1, const QString &attachableType = QString());
    // Saves new records (h_id -1), each with its children, as stand-alone
    // rows (attachable id -1) in one transaction: all of them or none. On
    // failure the records read as never stored again.
    static bool saveRows(const HIntentList &records);
    virtual int update(bool write = true);
    virtual bool remove();

    // Hooks a derived class may override; nothing calls them.
    virtual void userHook1();
    virtual void userHook2();
    virtual void userHook3();
    virtual bool userCheck1();
    virtual bool userCheck2();

    // ---- identity and standard members ----------------------------------
    QString className() const;
    void setClassName(const QString &name);
    CHIntent *parent() const;
    void setParent(CHIntent *parent);
    QStringList uniqueKeys() const;
    bool addUniqueKey(const QString &name);
    // A member the class's records are looked up by: its table gets a plain
    // (non-unique) index on the column, named "<table>_<member>_index".
    // False for a member the record does not have, a child or list member,
    // or one already given. Child tables index attachable_id, by which their
    // parent's link rows find them.
    bool addLookupIndex(const QString &name);
    // Members the records are looked up by together: one plain index on
    // their columns, in the order given, named "<table>_<m1>_<m2>..._index".
    // False when a member fails the test above or the set is given already.
    bool addLookupIndex(const QStringList &names);
    // One entry per index: its members joined by ",".
    QStringList lookupIndexes() const;
    bool isActiveRecord() const;
    void enableActiveRecord();
    void resetStandardMembers();
    void removeStandardMembers();
    // The five standard member names that the layer fills itself (h_id,
    // attachable_id, attachable_type, created_at, update_at).
    static const QStringList &standardMemberNames();

    // ---- member inspection ----------------------------------------------
    QVariant *member(const QString &name) const;   // still owned by the record
    int memberType(const QString &name) const;     // QVariant::userType(); 0 when missing
    bool hasMember(const QString &name) const;
    QStringList memberNames() const;               // in the order they were added
    bool removeMember(const QString &name);
    int listCount(const QString &name) const;      // -1 when missing or not a list

    // ---- plain getters (value converted by QVariant when it can) ---------
    QString getString(const QString &name, bool *ok) const;
    qlonglong getLongLong(const QString &name, bool *ok) const;
    int getInt(const QString &name, bool *ok) const;
    double getDouble(const QString &name, bool *ok) const;
    bool getBool(const QString &name, bool *ok) const;
    QStringList getStringList(const QString &name, bool *ok) const;

    // ---- list and child getters (exact type only) -----------------------
    IntList getIntList(const QString &name, bool *ok) const;
    DoubleList getDoubleList(const QString &name, bool *ok) const;
    BoolList getBoolList(const QString &name, bool *ok) const;
    HIntentList getHIntentList(const QString &name, bool *ok) const;   // the stored children
    HSharedPtr getHSharedPtr(const QString &name, bool *ok) const;     // the stored child

    // ---- item getters ---------------------------------------------------
    QString getStringListItem(const QString &name, qint64 index, bool *ok) const;
    qlonglong getIntListItem(const QString &name, qint64 index, bool *ok) const;
    double getDoubleListItem(const QString &name, qint64 index, bool *ok) const;
    bool getBoolListItem(const QString &name, qint64 index, bool *ok) const;
    HSharedPtr getHIntentListItem(const QString &name, qint64 index, bool *ok) const;

    // ---- setters --------------------------------------------------------
    // Empty name: false. Missing member: created. Same type: replaced.
    // setLongLong/setInt on a Double member stores a double; setDouble on a
    // LongLong member stores the value truncated. Any other type: false.
    bool setString(const QString &name, const QString &value);
    bool setString(const QString &name, const char *value);   // UTF-8; null gives a null text
    bool setString(const QString &name, const std::string &value);
    bool setLongLong(const QString &name, qlonglong value);
    bool setInt(const QString &name, int value);
    bool setDouble(const QString &name, double value);
    bool setBool(const QString &name, bool value);
    bool setStringList(const QString &name, const QStringList &value);
    bool setIntList(const QString &name, const IntList &value);
    bool setDoubleList(const QString &name, const DoubleList &value);
    bool setBoolList(const QString &name, const BoolList &value);

    // ---- appending and removing list items ------------------------------
    bool appendToStringList(const QString &name, const QString &value);
    bool appendToIntList(const QString &name, qlonglong value);
    bool appendToDoubleList(const QString &name, double value);
    bool appendToBoolList(const QString &name, bool value);
    bool removeListItem(const QString &name, qint64 index);

    // ---- children: attaching always stores a clone ----------------------
    // With resetIds the clone's standard members are reset (stored as new).
    bool setHSharedPtr(const QString &name, const HSharedPtr &child, bool resetIds);
    bool setHSharedPtr(const QString &name, CHIntent *child, bool resetIds);
    bool setHIntentList(const QString &name, const HIntentList &children, bool resetIds);
    bool appendToHIntentList(const QString &name, const HSharedPtr &child, bool resetIds);
    bool appendToHIntentList(const QString &name, CHIntent *child, bool resetIds);

    // ---- whole record ---------------------------------------------------
    void clear();
    void copyFrom(const CHIntent &other);
    void resetIdsRecursive();

    // =====================================================================
    // Class registry and record creation (hintent_registry.cpp)
    // =====================================================================

    static void registerClass(const QString &className, const HSharedPtr &prototype);
    static bool isRegistered(const QString &className);
    static HSharedPtr prototype(const QString &className);   // read only
    static CHIntent *createObject(const QString &className, bool genericIfUnknown);
    static void dumpRegisteredClasses();
    // Registers the five member value types and stores their ids (once).
    static void registerMetaTypes();

    static QHash<QString, HSharedPtr> *mp_registeredClasses;
    static int m_hsharedptr_id;
    static int m_hintentlist_id;
    static int m_intlist_id;
    static int m_doublelist_id;
    static int m_boollist_id;

    // =====================================================================
    // Record conversions and member copying (hintent_convert.cpp)
    // =====================================================================

    bool convertMember(const QString &name, int targetType);
    bool convertToList(const QString &name);
    static bool copyMembersFrom(const HSharedPtr &from, const HSharedPtr &to,
                                const QStringList &excluded);
    bool copyMembersTo(const HSharedPtr &to, const QStringList &excluded) const;
    HSharedPtr childByPath(const QStringList &path) const;

    // =====================================================================
    // Table mapping and schema (hintent_schema.cpp)
    // =====================================================================

    QString columnName(const QString &member, const QVariant *value = nullptr) const;
    QString sqlColumnType(const QString &member, const QVariant *value) const;
    static int typeFromTag(const QString &tag);
    static QString lookupIndexName(const QString &table, const QString &memberName);
    static bool createTables();
    bool createTable();
    int syncTable(DBConnectionPtr &connection);
    static bool expandClassItem(const QString &className, QStringList &items);
    static bool dropTable(const QString &table);

    // =====================================================================
    // Saving records (hintent_save.cpp); save/update are virtual above
    // =====================================================================

    bool validateForSave();
    int insert(DBConnectionPtr &connection, int attachableId, const QString &attachableType);
    bool insertChildLink(DBConnectionPtr &connection, const HSharedPtr &child,
                         const QString &parentClass, int parentId, const QString &memberName);
    // write true: rewrite the stored record (saving); write false: load it
    // (hintent_load.cpp).
    int storeOrLoad(DBConnectionPtr &connection, bool write, bool ownTransaction);
    bool bindMember(const QString &memberName, int parameterIndex, CDBStatement *statement,
                    QVariant *value);
    // The two directions of storeOrLoad (loading lives in hintent_load.cpp).
    int storeRecord(DBConnectionPtr &connection, bool ownTransaction);
    int loadRecord(DBConnectionPtr &connection);
    int loadTree(DBConnectionPtr &connection);   // loadRecord inside a transaction
    // Stores a record created by the loader as a member's child (append true:
    // at the end of an HIntentList member), taking it over without a clone.
    // The record is always taken over (deleted when it cannot be stored).
    bool adoptLoadedChild(const QString &memberName, CHIntent *child, bool append);
    // Statement parameter name of each member, in the order given: ":" and
    // the name without underscores, made unique where two names collide.
    static QStringList parameterNames(const QStringList &members);
    // The current local time in the stored form "MMM-dd-yyyy hh:mm:ss:zzz ap".
    static QString timeStamp();

    // =====================================================================
    // Deleting records (hintent_delete.cpp); remove is virtual above
    // =====================================================================

    // Every delete runs in one transaction and removes whole subtrees: a
    // subtree that cannot be deleted, at any depth, rolls the call back. The
    // static deletes remove every matching row, however many; they return
    // false on failure and when nothing matched.
    bool deleteRecursive(DBConnectionPtr &connection, bool ownTransaction);
    bool deleteQueryRows(DBConnectionPtr &connection, const SIdQuery &idQuery);
    static bool deleteByIdQuery(const HSharedPtr &prototype, const SIdQuery &idQuery);
    static bool deleteBy(const QString &className, const QString &member, const QString &value);
    static bool deleteBy(const QString &className, const QStringList &members,
                         const QStringList &values);
    static bool deleteIn(const QString &className, const QString &member,
                         const QStringList &values);
    static bool deleteAll(const QString &className);

    // =====================================================================
    // Finders and id queries (hintent_find.cpp)
    // =====================================================================
    // Every caller passes offset 0, limit 9999, ascending order. Values are
    // always bound, never written into the statement.
    //
    // Conditions (findWhere, findOneWhere, select) are texts of the condition
    // language of CConditionParser (conditionparser.h) over bare member names:
    //   "bundle_id = {7} AND location_id = {loc 2}"
    // A value from outside (file name, id, any text read from a package or
    // the database) is written ONLY through CConditionParser::quoteValue,
    // which gives the complete braced literal:
    //   QStringLiteral("component_file_name = %1")
    //       .arg(CConditionParser::quoteValue(fileName))
    // so that no brace, blank, "%20", AND/OR or quote in it can change the
    // condition; the literal is bound as a statement parameter.

    static HIntentList findAll(const QString &className, bool *ok, int offset = 0,
                               int limit = 9999, const QString &orderBy = QStringLiteral("h_id"),
                               bool ascending = true);
    static HIntentList findBy(const QString &className, bool *ok, const QString &member,
                              const QString &value, int offset = 0, int limit = 9999,
                              const QString &orderBy = QStringLiteral("h_id"),
                              bool ascending = true);
    static HIntentList findBy(const QString &className, bool *ok, const QStringList &members,
                              const QStringList &values, int offset = 0, int limit = 9999,
                              const QString &orderBy = QStringLiteral("h_id"),
                              bool ascending = true);
    static HIntentList findIn(const QString &className, bool *ok, const QString &member,
                              const QStringList &values, int offset = 0, int limit = 9999,
                              const QString &orderBy = QStringLiteral("h_id"),
                              bool ascending = true);
    static HIntentList findWhere(const QString &className, bool *ok, const QString &condition,
                                 int offset = 0, int limit = 9999,
                                 const QString &orderBy = QStringLiteral("h_id"),
                                 bool ascending = true);
    static HSharedPtr findOne(const QString &className, bool *ok, const QString &member,
                              const QString &value);
    static HSharedPtr findOne(const QString &className, bool *ok, const QStringList &members,
                              const QStringList &values);
    static HSharedPtr findOneWhere(const QString &className, bool *ok, const QString &condition);
    static bool exists(const QString &className, bool *ok, const QString &member,
                       const QString &value);
    static bool exists(const QString &className, bool *ok, const QStringList &members,
                       const QStringList &values);
    static int count(const QString &className);

    QString orderByClause(const QString &orderBy, bool ascending) const;
    SIdQuery buildIdQuery(const QString &member, const QStringList &values, int offset,
                          int limit, const QString &orderBy, bool ascending,
                          bool withAttachable, bool inList) const;
    SIdQuery buildIdQueryForLists(const QStringList &members, const QStringList &values,
                                  int offset, int limit, const QString &orderBy,
                                  bool ascending, bool withAttachable) const;
    SIdQuery buildConditionQuery(const QString &condition, int offset, int limit,
                                 const QString &orderBy, bool ascending) const;

    // Runners. A list finder fails as a whole (empty, ok false) when its id
    // query fails at any row or a record it found cannot be loaded: it never
    // hands out a shortened list or a record that was not read.
    static HIntentList loadByIds(const SIdQuery &query, const QString &className, bool *ok);
    static HSharedPtr loadById(HSharedPtr record, const SIdQuery &query, bool *ok);
    static bool scalarQuery(const SIdQuery &query, bool *ok);

    // A statement for sql on the connection with the values bound in order as
    // UTF-8 text to its positional parameters; null when no statement results.
    // A failed bind shows when the statement is executed. A cached one is
    // taken from the connection's prepared statements and goes back to them
    // when released (for texts that carry no values of their own).
    static CDBStatement *createBoundStatement(DBConnectionPtr &connection, const QString &sql,
                                              const QStringList &values,
                                              bool cached = false);
    // A table name as written into a statement: unchanged when it is a plain
    // identifier, else double-quoted (names read from stored rows).
    static QString sqlTableName(const QString &name);

    // =====================================================================
    // XML forms (hintent_xml.cpp) and typed XML form (hintent_typedxml.cpp)
    // =====================================================================

    // Whether the generic XML writer writes a text member that holds an empty
    // text. Omit (the default) leaves such members out; Keep writes them as
    // empty elements, for documents whose readers expect every element to be
    // there. The typed form writes every member anyway.
    enum class XmlEmptyTexts { Omit, Keep };
    QString toXml(bool generic = true) const;
    QString toXml(bool generic, XmlEmptyTexts emptyTexts) const;
    void toGenericXml(QXmlStreamWriter &writer, const QString &elementName,
                      XmlEmptyTexts emptyTexts = XmlEmptyTexts::Omit) const;
    void writeXmlAttributes(QXmlStreamWriter &writer) const;
    static HSharedPtr fromXml(const QString &xml);
    // The largest XML input the readers accept (characters of a text, bytes
    // of a file); larger inputs are refused before parsing.
    static qint64 xmlInputLimit();
    // A null tree for a file that is there comes with the reason in *reason
    // when one is given: the XML reader's message with its line,
    // the size limit, or the system's message for a file that cannot be
    // opened. It is left empty when there is no file (or no regular one).
    static HSharedPtr fromXmlFile(const QString &path, bool withPrefix = false,
                                  QString *reason = nullptr);
    static HSharedPtr fromXmlReader(QXmlStreamReader &reader, bool generic, bool withPrefix);
    static HSharedPtr readGenericXml(QXmlStreamReader &reader, const QString &name,
                                     HSharedPtr parent, bool *error, const QString &prefix,
                                     bool withPrefix);

    void toTypedXml(QXmlStreamWriter &writer) const;
    static HSharedPtr readTypedXml(QXmlStreamReader &reader, const QString &name, bool *error);
    static void readTypedList(QXmlStreamReader &reader, const QString &type,
                              const QString &elementName, const QString &memberName,
                              HSharedPtr record, bool *error);
    static HSharedPtr fromXml(QIODevice *device);
    static HSharedPtr fromTypedXml(const QString &xml);
    static HSharedPtr fromRegisteredXml(const QString &xml);
    static HSharedPtr readRegisteredXml(QXmlStreamReader &reader, const QString &name,
                                        HSharedPtr parent, bool *error);

    // For the document readers only: attach a record that the reader has just
    // built and holds alone, without cloning it (attaching by clone would copy
    // every subtree once per level above it). Same refusals as setHSharedPtr,
    // setHIntentList and appendToHIntentList; the child's parent becomes this
    // record. Never pass a record that anything else still holds.
    bool adoptChild(const QString &name, const HSharedPtr &child);
    bool adoptChildren(const QString &name, const HIntentList &children);
    bool adoptIntoList(const QString &name, const HSharedPtr &child);

    // =====================================================================
    // Database maintenance operations (hintent_maintenance.cpp)
    // =====================================================================

    static QStringList listTables();
    static bool resetColumns(const QString &table, const QStringList &columns);
    static bool runMaintenanceCommand(const QStringList &arguments);
    static bool dropTables(const QStringList &tables);

    // =====================================================================
    // Transactions and child links (hintent_tx.cpp)
    // =====================================================================

    bool beginOrCommit(DBConnectionPtr &connection, bool begin);
    bool rollback(DBConnectionPtr &connection);
    bool executeStatement(DBConnectionPtr &connection, const QString &sql,
                          bool rollbackOnFailure);
    // Link rows of one parent; *ok (when given) is false when reading them
    // failed, in which case the map may be incomplete.
    HLinkMap loadChildLinks(DBConnectionPtr &connection, const QString &memberName,
                            const QString &className, int parentId, bool *ok = nullptr);
    bool deleteChild(DBConnectionPtr &connection, int childId, const QString &childType,
                     const QString &childName, int parentId, const QString &parentClass);
    // Runs one statement that returns no rows, with the values bound in order
    // as text to its positional parameters.
    bool executeBound(DBConnectionPtr &connection, const QString &sql, const QStringList &values,
                      bool rollbackOnFailure);
    // Whether a transaction is open on the connection.
    static bool inTransaction(const DBConnectionPtr &connection);

    // One statement on a borrowed connection, taken from the connection's
    // statement cache when it holds one for the same text (reset, bindings
    // cleared), else prepared; it goes back to the cache when this goes.
    // Messages as CDBStatement's: a failed prepare or step prints "Error while
    // executing the statement  %d :: %s\n", report() the class line.
    class CTreeStatement
    {
    public:
        CTreeStatement(DBConnectionPtr &connection, const QString &sql);
        ~CTreeStatement();
        bool isValid() const;   // prepared
        int parameterIndex(const QString &name) const;
        bool bindText(int index, const QString &text);
        // A text that outlives the statement (a literal), bound without a copy.
        bool bindLatin1(int index, const char *text, int length);
        bool bindInt64(int index, qint64 value);
        bool bindDouble(int index, double value);
        bool bindMemberValue(int index, const QVariant *value);
        // First step (busy or locked: waited for) or next step. True when a
        // row is current; false at the end or on failure (see failed()).
        bool step();
        bool failed() const;
        void report(const QString &className) const;
        int columnCount() const;
        QString columnName(int column) const;
        QString columnText(int column) const;
        qint64 columnInt64(int column) const;
        double columnDouble(int column) const;
        // The raw column text and its length in bytes (valid until the next step).
        const char *columnUtf8(int column, int *bytes) const;
        // What a caller worked out from this statement's columns, kept with the
        // cached statement; null when there is none or the statement was
        // prepared again since (its columns may differ then).
        std::shared_ptr<void> layout() const;
        void setLayout(std::shared_ptr<void> layout);

    private:
        CTreeStatement(const CTreeStatement &) = delete;
        CTreeStatement &operator=(const CTreeStatement &) = delete;
        QString m_sql;
        QByteArray m_error;   // the library's message when the prepare failed
        CDBConnection *mp_connection;
        CDBConnection::SCachedStatement m_entry;
        QVector<QByteArray> m_buffers;   // bound texts, kept until the statement goes back
        int m_resultCode;
        bool m_stepped;
    };

    // =====================================================================
    // General select and raw SQL (hintent_select.cpp)
    // =====================================================================

    // Items are Class.member, Class.member(alias) or Class.*; the condition
    // names Class.member identifiers and takes outside values only through
    // CConditionParser::quoteValue (see the finders above). A select that
    // fails at any row, whose child link rows cannot be read, or whose child
    // class cannot be made, returns an empty list with ok false.
    static HIntentList select(QStringList &items, bool *ok, const QString &condition,
                              QString &groupBy, QString &orderBy, bool distinct, int offset,
                              int limit);
    static QString resolveSelectItem(const QString &item);
    // Runs one statement written with Class.member words (blank on both
    // sides; |$|Class.member|$| for a bare column), rewritten with the column
    // names of the prototypes' classes. Only a word that is exactly such a
    // name of one of the prototypes' classes is rewritten. Values are never
    // written into sql: each goes as a "?" parameter and is bound from
    // values, in order, as text.
    static bool executeSql(QString &sql, HIntentList prototypes,
                           const QStringList &values = QStringList());

    // =====================================================================
    // JSON form (hintent_json.cpp)
    // =====================================================================

    // Whether the JSON writer writes a text member that holds an empty text.
    // Omit (the default) leaves such members out; Keep writes them as "", for
    // documents that are read back and rewritten and must keep every member.
    enum class JsonEmptyTexts { Omit, Keep };
    QString toJson() const;
    QString toJson(JsonEmptyTexts emptyTexts) const;
    QString toJsonValue(JsonEmptyTexts emptyTexts = JsonEmptyTexts::Omit) const;
    static QString escapeJsonString(QString text);
    static HSharedPtr fromJson(const QString &json);
    static HSharedPtr fromJsonValue(const Json::Value &value, const QString &className);

protected:
    // Stores a new variant under the name, freeing any earlier one.
    void putMember(const QString &name, QVariant *value);
    // Frees a member's variant; children held in it are released.
    void freeValue(QVariant *value);
    // The clone of a child as it is stored in this record.
    HSharedPtr attachClone(const CHIntent *child, bool resetIds);

    QHash<QString, QVariant *> m_members;   // owned variants
    QStringList m_memberOrder;              // the names of m_members, as added
    CHIntent *mp_parent;                    // never an owner
    QString m_className;
    bool m_activeRecord;
    QStringList m_uniqueKeys;
    QStringList m_lookupIndexes;

private:
    // The children a child member holds: the one child of an HSharedPtr
    // member or the list of an HIntentList member (hintent.cpp). False for
    // any other member and for an HSharedPtr member without a child.
    bool heldChildren(const QString &name, HIntentList *children) const;
    // Deletes, each with its subtree, the children that the link rows of the
    // parent (parentClass, parentId) name (hintent_tx.cpp); false at the
    // first one that cannot be deleted.
    bool deleteLinkedChildren(DBConnectionPtr &connection, const HLinkMap &links, int parentId,
                              const QString &parentClass);
    // A link row below a record: child id, child class, member.
    struct SLink
    {
        int id;
        QString type;
        QString member;
        bool operator<(const SLink &other) const
        {
            if (id != other.id)
                return id < other.id;
            if (type != other.type)
                return type < other.type;
            return member < other.member;
        }
    };
    bool readLinks(DBConnectionPtr &connection, int parentId, QVector<SLink> *links);
    // Loads column c of the statement's current row into the member value
    // (hintent_load.cpp); columnInfo is the loader's description of the column.
    void loadColumn(const CTreeStatement &statement, int c, const void *columnInfo,
                    QVariant *value);
};

Q_DECLARE_METATYPE(HSharedPtr)

// Abstract base of every table class.
class CHIntentInheritor : public CHIntent
{
public:
    CHIntentInheritor() : CHIntent() {}
    CHIntentInheritor(const CHIntentInheritor &other) : CHIntent(other) {}
    ~CHIntentInheritor() override {}
    CHIntentInheritor &operator=(const CHIntentInheritor &other)
    {
        CHIntent::operator=(other);
        return *this;
    }
    CHIntent *clone() const override = 0;
    CHIntent *create() const override = 0;
};

// Registers a prototype of table class T under its class name at start-up.
// One static object per table class, in the class's own source file:
//   static CRegisterHelper<CTasks> s_registerCTasks(QStringLiteral("CTasks"));
template <class T>
class CRegisterHelper
{
public:
    explicit CRegisterHelper(const QString &className)
        : mp_prototype(new QSharedPointer<T>(new T()))
    {
        CHIntent::registerClass(className, *mp_prototype);
    }
    ~CRegisterHelper()
    {
        delete mp_prototype;
        mp_prototype = nullptr;
    }

private:
    CRegisterHelper(const CRegisterHelper &) = delete;
    CRegisterHelper &operator=(const CRegisterHelper &) = delete;

    QSharedPointer<T> *mp_prototype;
};

#endif
