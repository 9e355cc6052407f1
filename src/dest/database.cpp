#include "dest/database.h"

#include <algorithm>

#include "dest/charset.h"
#include "dest/external_folder.h"
#include "dest/fb_client.h"
#include "dest/param_block.h"
#include "dest/query.h"
#include "dest/settings.h"
#include "dest/transaction.h"
#include "model/text.h"

namespace dorvask::dest {

namespace {

void CheckDialect(int dialect) {
    if (dialect < 1 || dialect > 3) {
        throw DatabaseError("SQL dialect " + std::to_string(dialect) +
                            " is not supported (1, 2 or 3)");
    }
}

// A code page name iconv does not know leaves statement texts as they are rather than
// failing every statement.
std::string UsableCodePage(const std::string& lc_ctype) {
    std::string code_page = CodePageOfCharset(lc_ctype);
    if (code_page.empty()) return code_page;
    try {
        text::Convert("a\xC3\xA9", "UTF-8", code_page.c_str());
    } catch (const std::runtime_error&) {
        return {};
    }
    return code_page;
}

}  // namespace

std::string QuotedSqlText(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return out;
}

std::string CreateDatabaseStatement(std::string_view name,
                                    const std::vector<std::string>& clauses) {
    std::string statement = "CREATE DATABASE " + QuotedSqlText(name) + " ";
    for (const std::string& line : clauses)
        statement += line + "\r\n";
    return statement;
}

Database::~Database() {
    Close();
    for (Transaction* t : transactions_)
        t->database_ = nullptr;
    for (Query* q : queries_)
        q->database_ = nullptr;
}

void Database::Open() {
    if (Connected()) return;
    if (text::TrimBlanks(DBName).empty()) throw DatabaseError("The database name is empty");
    CheckDialect(SQLDialect);
    // An embedded engine may read external files in the program's own folder alone, for the
    // loads that go through them.
    std::vector<unsigned char> dpb = DatabaseParameterBlock(
        DBParams, IsServerDatabase(DBName) ? std::string() : ExternalLoadConfig());
    try {
        fb::Call([&](Firebird::ThrowStatusWrapper* status) {
            fb::Ref<Firebird::IProvider> provider(fb::Master()->getDispatcher());
            attachment_ = provider->attachDatabase(status, DBName.c_str(),
                                                   static_cast<unsigned>(dpb.size()), dpb.data());
        });
    } catch (const DatabaseError& e) {
        // The server's words name a lock and an engine instance; say what a person can do.
        if (!e.OpenElsewhere()) throw;
        throw DatabaseError("The database " + DBName +
                                " is open in another program that reached it without a server "
                                "(another migration, the wizard, isql): wait until it ends, or "
                                "open the database through a server as HOST:PATH.\n" +
                                e.what(),
                            e.Codes(), e.SqlState());
    }
    const std::string lc_ctype = DatabaseParameterValue(DBParams, "lc_ctype");
    code_page_ = UsableCodePage(lc_ctype);
    unicode_ = IsUnicodeCharset(lc_ctype);
    AdoptDialect();
}

void Database::AdoptDialect() {
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char answer[32] = {};
    try {
        fb::Call([&](Firebird::ThrowStatusWrapper* status) {
            attachment_->getInfo(status, sizeof(items), items, sizeof(answer), answer);
        });
    } catch (const DatabaseError&) {
        return;  // an old server without the item keeps the dialect asked for
    }
    if (answer[0] != isc_info_db_sql_dialect) return;
    int length = answer[1] | (answer[2] << 8);
    if (length < 1 || length > 4) return;
    int dialect = answer[3];
    if (dialect >= 1 && dialect < SQLDialect) SQLDialect = dialect;
}

void Database::Close() {
    if (!Connected()) return;
    for (Query* q : queries_)
        q->FreeStatement();
    for (Transaction* t : transactions_)
        t->Abandon();
    try {
        fb::Call([&](Firebird::ThrowStatusWrapper* status) { attachment_->detach(status); });
    } catch (const DatabaseError&) {
        attachment_->release();
    }
    attachment_ = nullptr;
    code_page_.clear();
    unicode_ = false;
}

std::string Database::CodePageWithoutCharset() const {
    if (!TextCodePage.empty()) return TextCodePage;
    if (!code_page_.empty()) return code_page_;
    return unicode_ ? std::string() : std::string("CP1251");
}

void Database::CreateDatabase() {
    if (Connected()) {
        throw DatabaseError("Cannot create the database " + DBName + ": the connection is open");
    }
    CheckDialect(SQLDialect);
    std::string statement = CreateDatabaseStatement(DBName, DBParams);
    fb::Call([&](Firebird::ThrowStatusWrapper* status) {
        FB_BOOLEAN is_create = FB_FALSE;
        attachment_ = fb::Util()->executeCreateDatabase(
            status, static_cast<unsigned>(statement.size()), statement.c_str(),
            static_cast<unsigned>(SQLDialect), &is_create);
    });
    code_page_.clear();
    unicode_ = false;
}

}  // namespace dorvask::dest
