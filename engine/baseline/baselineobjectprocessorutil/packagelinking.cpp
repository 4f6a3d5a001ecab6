#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"

// Linking of the stand-alone package rows that the RPM and DEB workers wrote
// (CDevice, CRPMPrereq/CRPMProvides or CDEBPrereq/CDEBProvides, each with its
// package's component_file_name and attachable id -1) with the CComponent row
// of the same file name: set-based statements over whole tables, once per
// worker run. Every literal is a bound value; a link row is added only when
// the same (parent, child, type, name) is not there yet, so a second run and
// the devices the component save linked itself get none.

namespace {

struct SLinkedClass
{
    const char *className;
    const char *memberName;   // the component's list member of the class
    const char *linkError;
    const char *listError;    // empty: the list column is not marked
    const char *linkRowError;
};

struct SLinking
{
    const char *kind;          // "RPM" / "DEB"
    const char *prereqWord;    // in the first time entry
    const char *providesWord;
    SLinkedClass classes[3];
};

const SLinking kRpmLinking = {
    "RPM",
    "rpmPrereq",
    "rpmProvides",
    {{"CDevice", "supported_devices", "Error in linking CDevice Table.",
      "Error in updating CComponent Table with CDevice.",
      "Error in updating CComponent_polymorphic Table with CDevice."},
     {"CRPMPrereq", "rpm_prereq", "Error in linking CRPMPrereq Table.",
      "Error in updating CComponent Table with CRPMPrereq.",
      "Error in updating CComponent_polymorphic Table with CRPMPrereq."},
     {"CRPMProvides", "rpm_provides", "Error in linking CRPMProvides Table.",
      "Error in updating CComponent Table with CRPMProvides.",
      "Error in updating CComponent_polymorphic Table with CRPMProvides."}}};

// CComponent has no DEB list members: DEB rows get link rows only.
const SLinking kDebLinking = {
    "DEB",
    "debPrereq",
    "debProvides",
    {{"CDevice", "supported_devices", "Error in linking CDevice Table.",
      "Error in updating CComponent Table with CDevice.",
      "Error in updating CComponent_polymorphic Table with CDevice."},
     {"CDEBPrereq", "deb_prereq", "Error in linking CDEBPrereq Table.", "",
      "Error in updating CComponent_polymorphic Table with CDEBPrereq."},
     {"CDEBProvides", "deb_provides", "Error in linking CDEBProvides Table.", "",
      "Error in updating CComponent_polymorphic Table with CDEBProvides."}}};

HIntentList prototypes(const SLinking &linking)
{
    HIntentList list;
    list << HSharedPtr(CHIntent::createObject(QStringLiteral("CComponent"), false));
    for (const SLinkedClass &linked : linking.classes)
        list << HSharedPtr(CHIntent::createObject(QLatin1String(linked.className), false));
    return list;
}

// Unattached rows of the class whose file name has a component row get that
// component (the first one by id when several share the name). The
// components' first ids are gathered once, so the cost grows with the rows
// and the components, not with their product.
QString attachStatement(const QString &c)
{
    return QStringLiteral(
               "UPDATE %1 SET |$|%1.attachable_type|$| = ? , |$|%1.attachable_id|$| = first.id "
               "FROM ( SELECT CComponent.component_file_name AS name , min( CComponent.h_id ) AS "
               "id FROM CComponent GROUP BY CComponent.component_file_name ) AS first WHERE "
               "%1.attachable_id = -1 AND %1.component_file_name = first.name ")
        .arg(c);
}

// Components with an attached row of the class name the class in its list column.
QString markStatement(const QString &c, const QString &member)
{
    return QStringLiteral("UPDATE CComponent SET |$|CComponent.%2|$| = ? WHERE CComponent.h_id "
                          "IN ( SELECT %1.attachable_id FROM %1 ) ")
        .arg(c, member);
}

// A link row for every attached row of the class that has none yet.
QString linkRowStatement(const QString &c)
{
    return QStringLiteral(
               "INSERT INTO CComponent_polymorphic ( parent_id , child_id , child_type , "
               "child_name ) SELECT %1.attachable_id , %1.h_id , ? , ? FROM %1 WHERE "
               "%1.attachable_id != -1 AND NOT EXISTS ( SELECT 1 FROM CComponent_polymorphic "
               "WHERE CComponent_polymorphic.parent_id = %1.attachable_id AND "
               "CComponent_polymorphic.child_id = %1.h_id AND CComponent_polymorphic.child_type "
               "= ? AND CComponent_polymorphic.child_name = ? ) ")
        .arg(c);
}

void runStatement(const QString &logFile, QString sql, const HIntentList &prototypeList,
                  const QStringList &values, const char *error)
{
    if (!CHIntent::executeSql(sql, prototypeList, values))
        FWR_LOG(logFile, 2, QLatin1String(error));
}

} // namespace

static void linkPackageRows(CBaseLineObjectProcessorUtil &util, const SLinking &linking,
                            QMutex &mutex)
{
    const QString logFile = util.logFile();
    const QString kind = QLatin1String(linking.kind);
    FWR_LOG(logFile, 0, QStringLiteral("The %1 Linking is being performed").arg(kind));

    const SBaseLineParams &params = util.params();
    bool ok = false;
    {
        // Read and stored under one write lock: the row is stored whole.
        CHIntentTxScope transaction;
        const HSharedPtr status = CHIntent::findOne(
            QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
            params.locationId + QLatin1Char('/') + params.baselineId);
        if (status) {
            const QString session = status->getString(QStringLiteral("object_session"), &ok);
            const QString text =
                kind == QLatin1String("RPM")
                    ? CBaseLineObjectProcessorUtil::tr("Updating all RPM component information.")
                    : CBaseLineObjectProcessorUtil::tr("Updating all DEB component information.");
            status->setString(QStringLiteral("status_description"),
                              CLocalizer::getInstance().localize(session, text));
            status->update(true);
        }
        transaction.commit();
    }

    if (util.checkAbort())
        return;

    QElapsedTimer timer;
    timer.start();
    QMutexLocker lock(&mutex);
    const HIntentList prototypeList = prototypes(linking);
    const QString component = QStringLiteral("CComponent");

    // Attaching the rows, marking the lists and adding the link rows are one
    // transaction: a run that ends in between would leave attached rows
    // without their link rows. A failing statement undoes only itself; the
    // others still run and are committed with the rest.
    CDatabaseFailureWatch database;
    CHIntentTxScope transaction;

    for (const SLinkedClass &linked : linking.classes)
        runStatement(logFile, attachStatement(QLatin1String(linked.className)), prototypeList,
                     {component}, linked.linkError);
    FWR_LOG(logFile, 0,
            QStringLiteral("The %1 Linking function of CDevice, %2 and %3 completed. Time taken = "
                           "[%4] msecs")
                .arg(kind, QLatin1String(linking.prereqWord), QLatin1String(linking.providesWord))
                .arg(timer.restart()));

    for (const SLinkedClass &linked : linking.classes) {
        if (*linked.listError)
            runStatement(logFile,
                         markStatement(QLatin1String(linked.className),
                                       QLatin1String(linked.memberName)),
                         prototypeList, {QLatin1String(linked.className)}, linked.listError);
    }
    FWR_LOG(logFile, 0,
            QStringLiteral("The %1 Linking function of CComponent completed. Time taken = [%2] "
                           "msecs")
                .arg(kind)
                .arg(timer.restart()));

    for (const SLinkedClass &linked : linking.classes) {
        const QString className = QLatin1String(linked.className);
        const QString member = QLatin1String(linked.memberName);
        runStatement(logFile, linkRowStatement(className), prototypeList,
                     {className, member, className, member}, linked.linkRowError);
    }
    if (transaction.isOpen() && !transaction.commit())
        FWR_LOG(logFile, 2, QStringLiteral("The %1 Linking could not be committed.").arg(kind));
    // Package rows the database refused to link stay without their
    // components: the run is not complete.
    const QString why = database.refusal(QStringLiteral("the %1 linking").arg(kind));
    if (!why.isEmpty())
        FWR_LOG(logFile, 2,
                QStringLiteral("The database refused the %1 linking (%2); the inventory fails, and "
                               "a later run links the rows.")
                    .arg(kind, why));
    lock.unlock();
    FWR_LOG(logFile, 0,
            QStringLiteral("The %1 Linking function is completed. Time taken = [%2] msecs")
                .arg(kind)
                .arg(timer.elapsed()));
}

void CBaseLineObjectProcessorUtil::linkRPMCompWithDeviceTable()
{
    // The run waits for this signal also after an abort, which links nothing.
    linkPackageRows(*this, kRpmLinking, linkRPM_mutex);
    emit linkRPMFinished();
}

void CBaseLineObjectProcessorUtil::linkDEBCompWithDeviceTable()
{
    linkPackageRows(*this, kDebLinking, linkDEB_mutex);
    emit linkDEBFinished();
}
