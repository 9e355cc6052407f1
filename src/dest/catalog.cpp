#include "dest/catalog.h"

#include <algorithm>

#include "dest/database.h"
#include "dest/operations.h"
#include "dest/query.h"
#include "dest/run_claim.h"
#include "dest/transaction.h"
#include "model/text.h"
#include "model/types.h"

namespace dorvask::dest {

namespace {

// Closes the query however the reading ends.
class ClosesQuery {
  public:
    explicit ClosesQuery(Query& query) : query_(query) {}
    ~ClosesQuery() { query_.Close(); }
    ClosesQuery(const ClosesQuery&) = delete;
    ClosesQuery& operator=(const ClosesQuery&) = delete;

  private:
    Query& query_;
};

void ReadNames(Query& query, std::vector<std::string>& names) {
    query.Execute();
    while (!query.Eof()) {
        names.push_back(text::TrimBlanks(query.FieldAsText(0)));
        query.Next();
    }
}

// The type a domain was declared with: an exact number is kept as a whole number with a
// sub-type saying NUMERIC or DECIMAL, and a text blob is a blob of sub-type 1.
std::uint8_t DomainTypeCode(std::int16_t server_type, std::int64_t sub_type) {
    const std::uint8_t code = TypeCodeFromServerType(server_type);
    const bool whole = server_type == 7 || server_type == 8 || server_type == 16;
    if (whole && sub_type == 1) return tcNumeric;
    if (whole && sub_type == 2) return tcDecimal;
    if (code == tcBlob && sub_type == 1) return tcBlobText;
    return code;
}

}  // namespace

void ReadDestinationDomains(Database& database, Transaction& transaction, Query& query,
                            const DestinationSettings& settings, TDomainDataList& domains) {
    if (!database.Connected()) {
        SetDestinationParams(database, settings);
        database.Open();
        if (database.SQLDialect != settings.dialect) database.SQLDialect = settings.dialect;
        transaction.Start();
    } else if (!transaction.Active()) {
        transaction.Start();
    }
    query.Close();
    ClosesQuery closes(query);
    query.SetText(std::vector<std::string>{
        "SELECT F.RDB$FIELD_NAME FNAME, F.RDB$FIELD_TYPE TYPNUM, F.RDB$FIELD_LENGTH LEN,",
        " F.RDB$FIELD_SCALE SCALE, F.RDB$NULL_FLAG NOTNULL, F.RDB$FIELD_PRECISION PREC , "
        "F.RDB$CHARACTER_LENGTH CHARLEN, F.RDB$FIELD_SUB_TYPE SUBTYPE",
        "FROM RDB$FIELDS F",
        "WHERE F.RDB$SYSTEM_FLAG=0",
        "  AND NOT (F.RDB$FIELD_NAME STARTING 'RDB$')",
        "ORDER BY 1",
    });
    query.Execute();
    while (!query.Eof()) {
        TDomainData d;
        d.Name =
            text::Cut(text::Utf8ToCp1251(text::TrimBlanks(query.FieldAsText(0))), kSqlNameCapacity);
        d.TypeCode = DomainTypeCode(static_cast<std::int16_t>(query.FieldAsInteger(1)),
                                    query.FieldAsInteger(7));
        d.FieldType = FieldTypeFromTypeCode(d.TypeCode);
        // A text's length in characters: in a multi-byte character set its bytes are more.
        const bool text = d.TypeCode == tcChar || d.TypeCode == tcVarchar;
        d.Size = static_cast<std::uint16_t>(
            !text ? query.FieldAsInteger(5)
                  : (query.FieldIsNull(6) ? query.FieldAsInteger(2) : query.FieldAsInteger(6)));
        d.Scale = static_cast<std::uint16_t>(-query.FieldAsInteger(3));
        d.NotNull = !query.FieldIsNull(4);
        d.Checked = false;
        d.Existing = true;
        domains.Add(d);
        query.Next();
    }
}

void ListDestinationTables(Query& query, std::vector<std::string>& names) {
    query.Close();
    ClosesQuery closes(query);
    names.clear();
    query.SetText(std::vector<std::string>{"select RDB$RELATION_NAME", " from RDB$RELATIONS",
                                           " where RDB$FLAGS = 1", " order by RDB$RELATION_NAME"});
    ReadNames(query, names);
    // The program's own table is no destination for anyone's records.
    names.erase(std::remove_if(names.begin(), names.end(), IsProgramTable), names.end());
}

void ListDestinationFields(Query& query, const std::string& table,
                           std::vector<std::string>& names) {
    query.Close();
    ClosesQuery closes(query);
    names.clear();
    query.SetText(std::vector<std::string>{"Select RDB$FIELD_NAME from RDB$RELATION_FIELDS",
                                           " where  RDB$RELATION_NAME=:tabName",
                                           " order by RDB$FIELD_POSITION"});
    query.Prepare();
    query.ParamByName("tabName").SetText(table);
    ReadNames(query, names);
}

std::vector<DestinationColumn> ReadDestinationColumns(Query& query, const std::string& table) {
    query.Close();
    ClosesQuery closes(query);
    query.SetText(std::vector<std::string>{
        "Select r.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_SCALE",
        " from RDB$RELATION_FIELDS r join RDB$FIELDS f on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE",
        " where r.RDB$RELATION_NAME=:tabName", " order by r.RDB$FIELD_POSITION"});
    query.Prepare();
    query.ParamByName("tabName").SetText(table);
    std::vector<DestinationColumn> columns;
    for (query.Execute(); !query.Eof(); query.Next()) {
        columns.push_back(
            {text::TrimBlanks(query.FieldAsText(0)), static_cast<int>(query.FieldAsInteger(1)),
             static_cast<int>(query.FieldAsInteger(2)), static_cast<int>(query.FieldAsInteger(3))});
    }
    return columns;
}

}  // namespace dorvask::dest
