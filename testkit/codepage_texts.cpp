#include "testkit/codepage_texts.h"

#include <stdexcept>

#include "model/text.h"

namespace dorvask::testkit {

const std::vector<LanguageTexts>& SampleTexts() {
    static const std::vector<LanguageTexts> texts = {
        {"Russian",
         {"Петров Сергей Николаевич",
          "Санкт-Петербург, Невский проспект, д. 28",
          "Договор поставки 15 от 12.03.1998",
          "Оплата произведена частично",
          "Кузнецова Мария Александровна",
          "Новосибирск, ул. Гоголя, д. 3, кв. 41",
          "Бумага офисная, пачка 500 листов",
          "Клиент просил перезвонить после обеда",
          "ЗАО \"Северный ветер\"",
          "ОТДЕЛ СНАБЖЕНИЯ",
          "Смирнов Алексей",
          "Екатеринбург",
          "Счёт выставлен, ждём подтверждения",
          "Ручки шариковые синие, коробка 50 штук",
          "Доставка своим транспортом",
          "Главный бухгалтер",
          "Ремонт холодильного оборудования",
          "Волгоград, ул. Мира, д. 17",
          "Скидка постоянному покупателю",
          "Товар возвращён поставщику"},
         {"CP866", "CP1251", "KOI8-R"}},
        {"Ukrainian",
         {"Шевченко Тарас Григорович",
          "Київ, вул. Хрещатик, буд. 22",
          "Львів, площа Ринок, 1",
          "Оплату отримано повністю",
          "Бондаренко Олена Іванівна",
          "Харків, вул. Сумська, 45",
          "Постачання насіння соняшнику",
          "Договір оренди приміщення",
          "Ґудзики металеві, упаковка",
          "Рахунок-фактура 318",
          "ТОВ \"Зелений гай\"",
          "Запоріжжя",
          "Ковальчук Євген",
          "Клієнт просить знижку",
          "Одеса, вул. Дерибасівська, 9",
          "Їжа для тварин",
          "Бухгалтерія підприємства",
          "Товар повернуто на склад",
          "Черкаська область",
          "Інженер з охорони праці"},
         {"CP1125", "CP1251", "KOI8-U"}},
        {"Czech",
         {"Novák Jiří",
          "Praha 4, Na Pankráci 12",
          "Dvořáková Kateřina",
          "Brno, Údolní 53",
          "Faktura zaplacena převodem",
          "Dodávka kancelářského papíru",
          "Zákazník žádá slevu",
          "České Budějovice",
          "Ústí nad Labem",
          "Svoboda Přemysl",
          "Oprava chladicího zařízení",
          "Objednávka č. 1998/125",
          "Zboží vráceno dodavateli",
          "Šťastný Tomáš",
          "Hradec Králové, Třída Karla IV.",
          "Účetní oddělení",
          "Plzeň, Škroupova 8",
          "Doprava vlastním vozem",
          "Ředitel závodu",
          "Vrácení zálohy"},
         {"CP852", "CP1250"}},
        {"Turkish",
         {"Yılmaz Mehmet",
          "İstanbul, Beşiktaş, Çırağan Caddesi 32",
          "Öztürk Ayşe",
          "Ankara, Kızılay Meydanı",
          "Fatura ödendi",
          "Müşteri indirim istiyor",
          "Şirket müdürü",
          "Çelik boru teslimatı",
          "İzmir, Karşıyaka",
          "Doğan Gülşen",
          "Sipariş numarası 4412",
          "Kağıt, beş yüz yaprak",
          "Ürün tedarikçiye iade edildi",
          "Muhasebe bölümü",
          "Eskişehir",
          "Soğutma cihazı onarımı",
          "Kargo ücreti alıcıya aittir",
          "Güneş Ticaret Ltd. Şti.",
          "Teslimat gecikti",
          "Şube açılışı"},
         {"CP857", "CP1254"}},
        {"German",
         {"Müller Jürgen",
          "München, Schillerstraße 14",
          "Größe und Gewicht prüfen",
          "Schäfer Käthe",
          "Rechnung bezahlt",
          "Lieferung von Büromaterial",
          "Kunde wünscht Rückruf",
          "Düsseldorf, Königsallee 3",
          "Bäckerei Weiß GmbH",
          "Köln",
          "Überweisung erhalten",
          "Schlüsseldienst Fröhlich",
          "Straßenbau Nürnberg",
          "Ware zurück an den Lieferanten",
          "Buchhaltung",
          "Öffnungszeiten beachten",
          "Geschäftsführer",
          "Zahlung per Nachnahme",
          "Kühlschrank repariert",
          "Grüße an Frau Hoß"},
         {"CP437", "CP850", "CP1252"}},
        {"Spanish",
         {"Muñoz García, José",
          "Madrid, Calle de Alcalá 45",
          "Pedido número 215",
          "Factura pagada en efectivo",
          "Peña Ibáñez, María",
          "Sevilla",
          "Córdoba, Avenida de la Constitución",
          "El cliente pide descuento",
          "Envío por camión",
          "Compañía Española de Papel",
          "¿Entrega urgente?",
          "Contabilidad",
          "Reparación de frigoríficos",
          "Mercancía devuelta al proveedor",
          "Logroño, Plaza del Mercado",
          "Señora Núñez",
          "¡Atención! Dirección nueva",
          "Gerente de ventas",
          "Almacén central",
          "Cáceres"},
         {"CP437", "CP850", "CP1252"}},
    };
    return texts;
}

const LanguageTexts& SampleTextsOf(const std::string& language) {
    for (const LanguageTexts& t : SampleTexts())
        if (language == t.language) return t;
    throw std::invalid_argument("no sample texts in " + language);
}

namespace {

char32_t Upper(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0x131) return 'I';  // dotless i
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs its letters; the runs from 0x139 and 0x179 start on odd codes.
        bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_run ? c % 2 == 0 : c % 2 == 1) return c - 1;
        return c;
    }
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c == 0x491) return 0x490;
    return c;
}

}  // namespace

std::vector<std::string> UpperCased(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const std::string& v : values) {
        // Code points as UTF-32, four bytes each, changed in place.
        std::string wide = text::ConvertExactly(v, "UTF-8", "UTF-32LE");
        for (std::size_t i = 0; i + 4 <= wide.size(); i += 4) {
            char32_t c = 0;
            for (std::size_t k = 0; k < 4; ++k)
                c |= static_cast<char32_t>(static_cast<unsigned char>(wide[i + k])) << (8 * k);
            c = Upper(c);
            for (std::size_t k = 0; k < 4; ++k)
                wide[i + k] = static_cast<char>((c >> (8 * k)) & 0xFF);
        }
        out.push_back(text::ConvertExactly(wide, "UTF-32LE", "UTF-8"));
    }
    return out;
}

}  // namespace dorvask::testkit
