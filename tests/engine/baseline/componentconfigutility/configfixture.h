// A test base for the component configuration utility: an engine temp
// directory with the utility's log registered, a fresh database with every
// table, and helpers for configuration rows, parameter documents and
// configuration folders.

#ifndef FWR_TESTS_ENGINE_BASELINE_COMPONENTCONFIGUTILITY_CONFIGFIXTURE_H
#define FWR_TESTS_ENGINE_BASELINE_COMPONENTCONFIGUTILITY_CONFIGFIXTURE_H

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include <sqlite3.h>

#include <json/json.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/componentconfigutility/componentconfigutility.h"
#include "engine/global/global.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace fwrtest {

// One parameter of a stored document.
struct StoredParam
{
    QString name;
    QString value;
    bool encrypted = false;
};

class ConfigTest : public LoggedTest
{
protected:
    static constexpr const char *kKey = "LOC1/BL1";

    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        m_savedTmp = CGlobal::g_engineTmpDir;
        m_savedLanguage = CGlobal::g_osLanguage;
        CGlobal::g_osLanguage = QStringLiteral("en");
        CGlobal::g_engineTmpDir = QDir(tmpPath(QStringLiteral("fwr")));
        ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("fwr/baseline"))));
        ASSERT_FALSE(m_log.addLog(QStringLiteral("fwr/baseline/baseline.log"),
                                  QStringLiteral("Component configuration"))
                         .isEmpty());
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
        ASSERT_TRUE(CHIntent::createTables());
    }
    void TearDown() override
    {
        CDBConnectionPool::getInstance()->reset();
        CGlobal::g_engineTmpDir = m_savedTmp;
        CGlobal::g_osLanguage = m_savedLanguage;
    }

    // The utility's log so far.
    QString utilLog() const { return log(QStringLiteral("fwr/baseline/baseline.log")); }

    // A stored document: "parameter" is an array, or one object when asked.
    static QString document(const QList<StoredParam> &params, bool singleObject = false)
    {
        QStringList objects;
        for (const StoredParam &p : params)
            objects.append(QStringLiteral("{\"name__attr\":\"%1\",\"output\":{\"value__attr\":"
                                          "\"%2\",\"encrypt__attr\":\"%3\"}}")
                               .arg(p.name, p.value, p.encrypted ? "1" : "0"));
        if (singleObject && objects.size() == 1)
            return QStringLiteral("{\"parameter\":%1}").arg(objects.first());
        return QStringLiteral("{\"parameter\":[%1]}").arg(objects.join(','));
    }

    // Saves a configuration row of the baseline for the node "GENERIC".
    static void addConfigRow(const QString &componentId, const QString &language,
                             const QString &doc, const QString &key = QString::fromLatin1(kKey))
    {
        std::unique_ptr<CHIntent> row(
            CHIntent::createObject(QStringLiteral("CComponentConfigInfoTable"), false));
        row->setString("component_id", componentId);
        row->setString("config_lang", language);
        row->setString("node_id", "GENERIC");
        row->setString("baseline_id", key);
        row->setString("component_file_name", componentId + ".rpm");
        row->setString("config_file_data", doc);
        ASSERT_NE(row->save(-1, QString()), 0);
    }

    static void addPackage(const QString &componentId, const QString &packageName)
    {
        std::unique_ptr<CHIntent> row(
            CHIntent::createObject(QStringLiteral("CComponentConfigTable"), false));
        row->setString("component_id", componentId);
        row->setString("package_name", packageName);
        ASSERT_NE(row->save(-1, QString()), 0);
    }

    static HSharedPtr configRow(const QString &componentId, const QString &language)
    {
        bool ok = false;
        return CHIntent::findOne("CComponentConfigInfoTable", &ok,
                                 QStringList{"component_id", "config_lang"},
                                 QStringList{componentId, language});
    }

    // The stored values of a component's row (name to value), and whether
    // the row is marked configured.
    static QHash<QString, QString> storedValues(const QString &componentId,
                                                const QString &language,
                                                bool *configured = nullptr)
    {
        QHash<QString, QString> values;
        const HSharedPtr row = configRow(componentId, language);
        if (!row)
            return values;
        bool ok = false;
        CComponentConfigUtility(QString::fromLatin1(kKey))
            .getParameterValues(row->getString("config_file_data", &ok), values);
        if (configured)
            *configured = row->getBool("is_configured", &ok);
        return values;
    }

    // Writes a file under the test folder, creating its folders.
    QString putFile(const QString &relPath, const QByteArray &content) const
    {
        const QString path = tmpPath(relPath);
        EXPECT_TRUE(writeFile(path, content)) << relPath.toStdString();
        return path;
    }

    // Runs one statement on the database file beside the pool.
    void rawSql(const QString &sql) const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(tmpPath("engine.db").toUtf8().constData(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // The parsed form of a JSON text.
    static Json::Value parsed(const QString &json)
    {
        Json::Value value;
        Json::CharReaderBuilder builder;
        std::string errors;
        const std::string text = json.toStdString();
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
            ADD_FAILURE() << "not JSON: " << text;
        return value;
    }

    QDir m_savedTmp;
    QString m_savedLanguage;
};

} // namespace fwrtest

#endif
