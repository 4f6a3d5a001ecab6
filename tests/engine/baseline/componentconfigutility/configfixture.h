// A test base for the component configuration utility: the processor
// utility's base (engine temp directory, its log, a fresh database) with the
// configuration utility's log registered and the language "en", and helpers
// for configuration rows, parameter documents and configuration folders.

#ifndef FWR_TESTS_ENGINE_BASELINE_COMPONENTCONFIGUTILITY_CONFIGFIXTURE_H
#define FWR_TESTS_ENGINE_BASELINE_COMPONENTCONFIGUTILITY_CONFIGFIXTURE_H

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include <json/json.h>

#include "common/hintent/hintent.h"
#include "engine/baseline/componentconfigutility/componentconfigutility.h"
#include "engine/global/global.h"
#include "support/testutil.h"
#include "support/utilfixture.h"

namespace fwrtest {

// One parameter definition of a component, as the inventory stores it.
struct ParamDef
{
    QString name;
    QString value;
    QString type = {};       // output type__attr; "file_variable" for a file variable
    QString fileName = {};   // output filename__attr
    bool encrypted = false;
    bool password = false;   // requirements.input_requirements.password_field "yes"
    bool noOutput = false;
};

// One parameter of a stored document.
struct StoredParam
{
    QString name;
    QString value;
    bool encrypted = false;
};

class ConfigTest : public UtilTest
{
protected:
    static constexpr const char *kKey = "LOC1/BL1";

    void SetUp() override
    {
        UtilTest::SetUp();
        m_savedLanguage = CGlobal::g_osLanguage;
        CGlobal::g_osLanguage = QStringLiteral("en");
        ASSERT_FALSE(m_log.addLog(QStringLiteral("fwr/baseline/baseline.log"),
                                  QStringLiteral("Component configuration"))
                         .isEmpty());
    }
    void TearDown() override
    {
        CGlobal::g_osLanguage = m_savedLanguage;
        UtilTest::TearDown();
    }

    // The configuration utility's log so far.
    QString configLog() const { return log(QStringLiteral("fwr/baseline/baseline.log")); }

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

    // A definition document; "parameter" is an array, or one object when asked.
    static QString definitions(const QList<ParamDef> &defs, bool singleObject = false)
    {
        Json::Value list(Json::arrayValue);
        for (const ParamDef &d : defs) {
            Json::Value p(Json::objectValue);
            p["name__attr"] = d.name.toStdString();
            if (d.password)
                p["requirements"]["input_requirements"]["password_field"]["value__attr"] = "Yes";
            if (!d.noOutput) {
                Json::Value &out = p["output"];
                out["value__attr"] = d.value.toStdString();
                if (!d.type.isEmpty())
                    out["type__attr"] = d.type.toStdString();
                if (!d.fileName.isEmpty())
                    out["filename__attr"] = d.fileName.toStdString();
                out["encrypt__attr"] = d.encrypted ? "1" : "0";
            }
            list.append(p);
        }
        Json::Value root(Json::objectValue);
        root["parameter"] = (singleObject && list.size() == 1) ? list[0] : list;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return QString::fromStdString(Json::writeString(builder, root));
    }

    // A component of the baseline (CComponent and its cross-reference row).
    static void addComponent(const QString &componentId, const QString &fileName,
                             bool configRequired, const QString &key = QString::fromLatin1(kKey))
    {
        std::unique_ptr<CHIntent> c(CHIntent::createObject(QStringLiteral("CComponent"), false));
        c->setString("component_id", componentId);
        c->setString("component_file_name", fileName);
        c->setString("short_package_name", componentId + "-short");
        c->setBool("config_required", configRequired);
        ASSERT_NE(c->save(-1, QString()), 0);
        const QStringList ids = key.split('/');
        std::unique_ptr<CHIntent> x(
            CHIntent::createObject(QStringLiteral("CBaseLineComponentXRef"), false));
        x->setString("location_id", ids.value(0));
        x->setString("bundle_id", ids.mid(1).join('/'));
        x->setString("component_id", componentId);
        ASSERT_NE(x->save(-1, QString()), 0);
    }

    // Saves a configuration row of the baseline for the node "GENERIC".
    static void addConfigRow(const QString &componentId, const QString &language,
                             const QString &doc, const QString &key = QString::fromLatin1(kKey),
                             const QString &fileName = QString())
    {
        std::unique_ptr<CHIntent> row(
            CHIntent::createObject(QStringLiteral("CComponentConfigInfoTable"), false));
        row->setString("component_id", componentId);
        row->setString("config_lang", language);
        row->setString("node_id", "GENERIC");
        row->setString("baseline_id", key);
        row->setString("component_file_name",
                       fileName.isNull() ? componentId + ".rpm" : fileName);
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

    // A text or boolean member of a result record ("<none>" and false
    // without a record), and whether it holds a text member.
    static QString text(const HSharedPtr &r, const char *member)
    {
        bool ok = false;
        return r ? r->getString(member, &ok) : QString("<none>");
    }
    static bool flag(const HSharedPtr &r, const char *member)
    {
        bool ok = false;
        return r && r->getBool(member, &ok);
    }
    static bool has(const HSharedPtr &r, const char *member)
    {
        bool ok = false;
        r->getString(member, &ok);
        return ok;
    }
    // The record of one component in the list "component" of a result.
    static HSharedPtr componentResult(const HSharedPtr &result, const QString &componentId)
    {
        bool ok = false;
        for (const HSharedPtr &r : result->getHIntentList("component", &ok))
            if (r->getString("component_id", &ok) == componentId)
                return r;
        return HSharedPtr();
    }

    // Writes a file under the test folder, creating its folders.
    QString putFile(const QString &relPath, const QByteArray &content) const
    {
        const QString path = tmpPath(relPath);
        EXPECT_TRUE(writeFile(path, content)) << relPath.toStdString();
        return path;
    }

    QString m_savedLanguage;
};

} // namespace fwrtest

#endif
