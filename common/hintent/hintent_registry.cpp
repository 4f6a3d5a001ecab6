/*
 * Keeps one prototype record per class name in a shared table and makes new records from it.
 * registerClass fills the table and creates it on the first call; the lookups cope with a table
 * that does not exist yet. The JSON reader and the row loader get their records through
 * createObject. The meta type ids that toJsonValue and the loader compare member types with are
 * set here too, both at start-up and at the first registration.
 */
#include "common/hintent/hintent.h"

#include <QDebug>
#include <QTextCodec>

// Zero-initialised before any static initialiser runs, so a table unit may
// register its class before this unit's own initialiser has run.
QHash<QString, HSharedPtr> *CHIntent::mp_registeredClasses = nullptr;
int CHIntent::m_hsharedptr_id = 0;
int CHIntent::m_hintentlist_id = 0;
int CHIntent::m_intlist_id = 0;
int CHIntent::m_doublelist_id = 0;
int CHIntent::m_boollist_id = 0;

void CHIntent::registerMetaTypes()
{
    // A type registered before keeps its id.
    m_hsharedptr_id = qRegisterMetaType<HSharedPtr>("HSharedPtr");
    m_hintentlist_id = qRegisterMetaType<HIntentList>("HIntentList");
    m_intlist_id = qRegisterMetaType<IntList>("IntList");
    m_doublelist_id = qRegisterMetaType<DoubleList>("DoubleList");
    m_boollist_id = qRegisterMetaType<BoolList>("BoolList");
}

namespace {

// Fetches the member type ids at start-up, whoever registered them first.
struct SMetaTypeIds
{
    SMetaTypeIds() { CHIntent::registerMetaTypes(); }
};
const SMetaTypeIds s_metaTypeIds;

} // namespace

void CHIntent::registerClass(const QString &className, const HSharedPtr &prototype)
{
    if (!mp_registeredClasses) {
        mp_registeredClasses = new QHash<QString, HSharedPtr>();
        // Static initialisers of other units may register classes before s_metaTypeIds is built,
        // so the ids are fetched here as well.
        registerMetaTypes();
        // From here on toLocal8Bit gives UTF-8 in the whole process.
        if (QTextCodec *codec = QTextCodec::codecForName("UTF-8"))
            QTextCodec::setCodecForLocale(codec);
    }
    // The first prototype under a name stays; a later one or a null is ignored.
    if (!prototype || mp_registeredClasses->contains(className))
        return;
    mp_registeredClasses->insert(className, prototype);
}

bool CHIntent::isRegistered(const QString &className)
{
    return mp_registeredClasses && mp_registeredClasses->contains(className);
}

HSharedPtr CHIntent::prototype(const QString &className)
{
    if (!mp_registeredClasses)
        return HSharedPtr();
    return mp_registeredClasses->value(className);
}

CHIntent *CHIntent::createObject(const QString &className, bool genericIfUnknown)
{
    if (mp_registeredClasses) {
        const HSharedPtr proto = mp_registeredClasses->value(className);
        if (proto) {
            CHIntent *record = proto->create();
            if (record)
                record->setClassName(className);
            // A null from create() is returned as it is, even with genericIfUnknown set.
            return record;
        }
    }
    if (genericIfUnknown)
        return new CHIntent(className);
    return nullptr;
}

void CHIntent::dumpRegisteredClasses()
{
    if (!mp_registeredClasses)
        return;
    for (auto it = mp_registeredClasses->constBegin(); it != mp_registeredClasses->constEnd();
         ++it)
        qDebug().noquote() << it.key() << "=" << it.value()->className();
}
