/*
 * Keeps a table of loaded Qt catalogues keyed by language code. The constructor fills it during
 * the first getInstance() call and translate() looks texts up in it, so CGlobal::g_engineAppDir
 * must be set before that call.
 */
#include "engine/localizer/localizer.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QTranslator>

CLocalizer &CLocalizer::getInstance()
{
    static CLocalizer instance;
    return instance;
}

CLocalizer::CLocalizer()
{
    loadTranslations();
}

CLocalizer::~CLocalizer()
{
    m_translators.clear();
}

QString CLocalizer::localize(const QString &language, const QString &text) const
{
    Q_UNUSED(language);
    return text;
}

QString CLocalizer::localize(qint64 ignored, const QString &text) const
{
    Q_UNUSED(ignored);
    return text;
}

QString CLocalizer::translate(const QString &text, const QString &language) const
{
    // A code with no loaded catalogue, such as "fr", yields a null pointer here, and the text
    // falls through unchanged.
    const QSharedPointer<QTranslator> translator = m_translators.value(language);
    if (translator) {
        const QByteArray source = text.toLatin1();
        const QString translation =
            translator->translate("QObject", source.constData(), nullptr, -1);
        // QTranslator returns an empty string for a message it does not hold.
        if (!translation.isEmpty())
            return translation;
    }
    return text;
}

bool CLocalizer::loadTranslations()
{
    // Japanese first; when it cannot be loaded the Chinese catalogue is not
    // tried either.
    static const char *const kLanguages[] = {"ja", "cn"};
    const QString appDir = CGlobal::g_engineAppDir.path();
    for (const char *code : kLanguages) {
        const QString language = QLatin1String(code);
        QSharedPointer<QTranslator> translator(new QTranslator);
        const QString file = appDir + QStringLiteral("/tesk_") + language + QStringLiteral(".qm");
        if (!translator->load(file)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Failed to load translation file for %1").arg(language));
            // Catalogues inserted earlier stay: if "cn" fails, "ja" still translates although the
            // result is false.
            return false;
        }
        // Inserted only after a successful load; a repeated call replaces the entry.
        m_translators.insert(language, translator);
    }
    return true;
}
