// dorvask-make-sample DIR: writes a small source of Paradox, dBase and ASCII tables with what
// real users' data has: Cyrillic table, field and text names, memos and pictures, a primary
// key and secondary indexes, a field named like an SQL reserved word, NULLs and a date
// before the year 1 can hold (an unusable "01.01.0001").

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "model/text.h"
#include "source/paradox/px_format.h"
#include "testkit/dbase_writer.h"
#include "testkit/fixtures.h"
#include "testkit/paradox_writer.h"

namespace {

namespace fs = std::filesystem;
namespace px = dorvask::source::paradox;
using dorvask::testkit::PxCell;

// Literals in this program are UTF-8, while the Paradox specs below declare codepage 1251, so
// Cyrillic field names and cell text go through here before they reach the writer. Pure ASCII
// names such as ORDER are the same in both and skip it.
std::string Cp1251(const std::string& utf8) {
    return dorvask::text::Utf8ToCp1251(utf8);
}
std::string Cp866(const std::string& utf8) {
    return dorvask::text::Convert(utf8, "UTF-8", "CP866");
}

// A small picture: the bytes of a 2x2 grey BMP, varied per record.
std::string Picture(int n) {
    // The two letters and 52 zeros make 54 bytes, the usual length of the BMP headers before pixel
    // data. The fill grows by 40 bytes per record, so Picture(0) is 70 bytes and Picture(11) is
    // 510, and each picture differs in length as well as content.
    std::string bmp("BM", 2);
    bmp += std::string(52, '\0');
    for (int i = 0; i < 16 + n * 40; ++i)
        bmp += static_cast<char>((i * 37 + n) % 256);
    return bmp;
}

void WriteClients(const fs::path& dir) {
    dorvask::testkit::PxTableSpec spec;
    spec.codepage = 1251;
    spec.key_fields = 1;
    spec.table_name = "clients.db";
    // Cells carry no field name, so the push_back calls in the loop must follow this order
    // exactly.
    spec.fields = {
        {Cp1251("Код"), px::kLong},
        {Cp1251("Имя"), px::kAlpha, 40},
        {Cp1251("Город"), px::kAlpha, 20},
        {Cp1251("Дата рождения"), px::kDate},
        {"ORDER", px::kShort},
        {Cp1251("Заметки"), px::kMemo, 20},
        {Cp1251("Фото"), px::kGraphic, 10},
        {Cp1251("Баланс"), px::kMoney},
    };
    const char* names[] = {"Иван Петров",      "Мария Сидорова",  "Алексей Кузнецов",
                           "Ольга Смирнова",   "Дмитрий Попов",   "Елена Васильева",
                           "Сергей Новиков",   "Анна Морозова",   "Павел Волков",
                           "Татьяна Лебедева", "Николай Соколов", "Юлия Козлова"};
    const char* cities[] = {"Москва", "Санкт-Петербург", "Казань", "Новосибирск"};
    std::vector<std::vector<PxCell>> rows;
    // The bound must match the number of names; cities may be shorter because the index wraps with
    // i % 4.
    for (int i = 0; i < 12; ++i) {
        std::vector<PxCell> r;
        r.push_back(PxCell::Int(i + 1));
        r.push_back(PxCell::Text(Cp1251(names[i])));
        r.push_back(i == 5 ? PxCell::Null() : PxCell::Text(Cp1251(cities[i % 4])));
        if (i == 3) {
            r.push_back(PxCell::Date(1, 1, 1));  // a placeholder date nobody was born on
        } else if (i == 7) {
            r.push_back(PxCell::Null());
        } else {
            // The day runs in odd steps from 1 to 23, so it exists in every month: i = 11 gives 23
            // December 1983.
            r.push_back(PxCell::Date(1950 + i * 3, 1 + i % 12, 1 + i * 2));
        }
        r.push_back(PxCell::Int(i * 10));
        std::string note = "Клиент с " + std::to_string(1995 + i) + " года.";
        // Without this addition a note takes 19 bytes in CP1251, just under the 20 declared for
        // the field; records 0, 3, 6 and 9 go well past it.
        if (i % 3 == 0)
            note += " Постоянный покупатель, предпочитает оплату наличными и доставку на дом.";
        r.push_back(i == 10 ? PxCell::Null() : PxCell::Text(Cp1251(note)));
        // Picture bytes are binary, so unlike the note they must not pass through Cp1251. At i =
        // 10 both the memo and the picture are NULL.
        r.push_back(i % 4 == 2 ? PxCell::Null() : PxCell::Text(Picture(i)));
        // The first balance is negative, -500.25, and the next is 734.25, so both signs occur.
        r.push_back(PxCell::Real(1234.5 * i - 500.25));
        rows.push_back(std::move(r));
    }
    const fs::path table = dir / "Клиенты.DB";
    dorvask::testkit::WriteParadoxTable(table, spec, rows);
    dorvask::testkit::PxIndexSpec by_city;
    // Field numbers count from 1, so 3 is the city column, matching the 03 in the file extension.
    // Reordering spec.fields means changing both.
    by_city.fields = {3};
    dorvask::testkit::WriteParadoxIndex(dir / "Клиенты.X03", spec, by_city);
}

void WriteOrders(const fs::path& dir) {
    dorvask::testkit::PxTableSpec spec;
    spec.codepage = 1251;
    spec.key_fields = 1;
    spec.table_name = "orders.db";
    spec.fields = {
        {"ORDER_NO", px::kAutoInc}, {"CLIENT", px::kLong},  {"STAMP", px::kTimestamp},
        {"TOTAL", px::kBcd, 2},     {"PAID", px::kLogical}, {"COMMENT", px::kAlpha, 60},
    };
    std::vector<std::vector<PxCell>> rows;
    for (int i = 0; i < 30; ++i) {
        // CLIENT cycles through 1 to 12, the keys WriteClients gives its rows, so each order has a
        // client. Days stop at 28 to suit February, and cents start at 10 to keep two digits for
        // the scale of 2: i = 29 gives 593.39.
        rows.push_back(
            {PxCell::Int(i + 1), PxCell::Int(1 + i % 12),
             PxCell::Stamp(2023, 1 + i % 12, 1 + i % 28, 9 + i % 8, i % 60, (i * 7) % 60),
             PxCell::Decimal(std::to_string(100 + i * 17) + "." + std::to_string(10 + i % 90)),
             i % 5 == 4 ? PxCell::Null() : PxCell::Bool(i % 2 == 0),
             PxCell::Text(i % 6 == 0 ? "" : Cp1251("Заказ №" + std::to_string(i + 1)))});
    }
    dorvask::testkit::WriteParadoxTable(dir / "ORDERS.DB", spec, rows);
    dorvask::testkit::PxIndexSpec by_client;
    by_client.composite = true;
    by_client.name = "ByClient";
    // CLIENT then STAMP, again counted from 1.
    by_client.fields = {2, 3};
    dorvask::testkit::WriteParadoxIndex(dir / "ORDERS.XG0", spec, by_client);
}

void WriteGoods(const fs::path& dir) {
    dorvask::testkit::DbfTableSpec spec;
    spec.version = 0x83;          // dBase III with a .DBT memo
    spec.language_driver = 0x65;  // DOS Cyrillic, code page 866
    spec.fields = {{"NAME", 'C', 30}, {Cp866("ЦЕНА"), 'N', 10, 2}, {"QTY", 'N', 5},
                   {"ADDED", 'D', 8}, {"ACTIVE", 'L', 1},          {"NOTE", 'M', 10}};
    dorvask::testkit::DbfWriter writer(spec);
    const char* goods[] = {"Чайник электрический",
                           "Утюг",
                           "Пылесос",
                           "Холодильник",
                           "Тостер",
                           "Миксер",
                           "Кофеварка",
                           "Фен"};
    for (int i = 0; i < 8; ++i) {
        // Values follow the order of spec.fields. The date is eight digits, year first, so the
        // month needs its zero: i = 0 gives 20220115. Records 1, 4 and 7 have no note.
        writer.Add({Cp866(goods[i]), std::to_string(199 + i * 150) + ".99", std::to_string(i * 3),
                    "2022" + std::string(i < 9 ? "0" : "") + std::to_string(1 + i) + "15",
                    i % 2 == 0 ? "T" : "F",
                    i % 3 == 1 ? std::optional<std::string>()
                               : Cp866("Гарантия " + std::to_string(12 + i) + " месяцев")},
                   i == 6);  // one deleted record
    }
    writer.Write(dir / "ТОВАРЫ.DBF");
}

void WritePrices(const fs::path& dir) {
    // The schema describes the columns of PRICES.TXT by position, so its field order, separator
    // and quote character must agree with the lines built below.
    dorvask::testkit::WriteFile(dir / "PRICES.SCH",
                                "[PRICES]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\n"
                                "CharSet=cp1251\r\nField1=Code,LongInt,11,00,00\r\n"
                                "Field2=Title,Char,40,00,00\r\nField3=Price,Float,20,02,00\r\n"
                                "Field4=Since,Date,10,00,00\r\n");
    std::string data;
    const char* titles[] = {"Доставка по городу", "Сборка мебели", "Установка техники",
                            "Гарантия+"};
    for (int i = 0; i < 4; ++i) {
        // The first line begins with 100 and ends with 250.50,01/01/2023. The fixed zero before i
        // + 1 holds only while there are at most nine rows.
        data += std::to_string(100 + i) + ",\"" + Cp1251(titles[i]) + "\"," +
                std::to_string(250 + i * 100) + ".50,0" + std::to_string(i + 1) + "/01/2023\r\n";
    }
    dorvask::testkit::WriteFile(dir / "PRICES.TXT", data);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "Usage: dorvask-make-sample DIR\n\n"
        "Writes a small source of Paradox, dBase and ASCII tables into DIR (created when\n"
        "missing) to try the wizard and dorvask-cli on.\n";
    // Any argument count other than one leaves this empty, so help is recognised only as the sole
    // argument, and everything else falls to the usage error with exit code 2.
    std::string arg = argc == 2 ? argv[1] : "";
    if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
    }
    // An option is never taken for a directory name.
    if (argc != 2 || arg.empty() || arg[0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    fs::path dir(arg);
    std::error_code ec;
    // A directory that already exists is not an error. This overload reports filesystem failures
    // through ec instead of throwing, which matters because the call stands outside the try block.
    fs::create_directories(dir, ec);
    try {
        // Nothing is rolled back: if a later writer throws, files from the earlier ones stay in
        // the directory.
        WriteClients(dir);
        WriteOrders(dir);
        WriteGoods(dir);
        WritePrices(dir);
    } catch (const std::exception& e) {
        std::cerr << "dorvask-make-sample: " << e.what() << "\n";
        return 2;
    }
    std::cout << "Sample source written to " << dir.string() << "\n";
    return 0;
}
