// Real-looking firm texts for the directory benchmarks: Russian and Kazakh
// firm names of a city and advert memos made of a publisher's stock phrases,
// drawn from a seeded generator so every run writes the same city.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace urbis::bench {

inline const char* const kForms[] = {"", "", "ТОО ", "ИП ", "АО "};
inline const char* const kKinds[] = {
    "Аптека", "Кафе", "Салон красоты", "Автосервис", "Стоматология", "Магазин продуктов", "Ресторан",
    "Парикмахерская", "Гостиница", "Нотариальная контора", "Юридическая фирма", "Строительная компания",
    "Фитнес-клуб", "Ателье", "Химчистка", "Цветочный салон", "Оптика", "Ветеринарная клиника", "Автомойка",
    "Пекарня", "Книжный магазин", "Туристическое агентство", "Детский сад", "Медицинский центр",
    "Мебельный салон", "Компьютерный сервис", "Типография", "Ломбард", "Страховая компания", "Шиномонтаж"};
inline const char* const kProper[] = {
    "Береке", "Жулдыз", "Алтын", "Сапар", "Нурлы жол", "Восток", "Меридиан", "Мечта", "Радуга", "Престиж",
    "Гранд", "Лидер", "Семья", "Здоровье", "Уют", "Стиль", "Элит", "Комфорт", "Арман", "Самал", "Достык",
    "Байтерек", "Есиль", "Сарыарка", "Кристалл", "Олимп", "Фортуна", "Империя", "Визит", "Парус", "Сфера",
    "Эталон", "Гармония", "Мастер", "Профи", "Академия", "Триумф", "Атлант", "Вектор", "Орион"};
inline const char* const kPhrases[] = {
    "Продажа лекарственных препаратов и медицинской техники.", "Круглосуточная доставка по городу.",
    "Ремонт автомобилей любой сложности.", "Работаем без выходных.", "Скидки постоянным клиентам.",
    "Широкий ассортимент товаров.", "Бесплатная консультация специалиста.", "Оплата картой и наличными.",
    "Лечение и профилактика заболеваний.", "Свадебные и вечерние платья на заказ.", "Замена масла и фильтров.",
    "Европейская и национальная кухня.", "Банкетный зал на 100 мест.", "Стрижки, окрашивание, маникюр.",
    "Изготовление визиток и баннеров.", "Ремонт ноутбуков и телефонов.", "Туры в Турцию, Египет, ОАЭ.",
    "Оформление сделок с недвижимостью.", "Страхование автомобилей и имущества.",
    "Химическая чистка одежды и ковров.", "Свежая выпечка каждый день.", "Детская и взрослая стоматология.",
    "Подбор очков и контактных линз.", "Вакцинация животных.", "Мебель на заказ по вашим размерам.",
    "Парковка для клиентов.", "Салон красоты полного цикла.", "Звоните: 8-7172-55-12-34.",
    "Доставка цветов по городу и области.", "Работаем с 9:00 до 21:00."};

template <size_t N> const char* Pick(const char* const (&list)[N], std::mt19937& rng) { return list[rng() % N]; }

// A firm's name: a kind of business and a proper name in one of the ways
// the city's firms are named.
inline std::string FirmName(std::mt19937& rng) {
    const std::string kind = Pick(kKinds, rng), proper = Pick(kProper, rng);
    switch (rng() % 4) {
    case 0: return std::string(Pick(kForms, rng)) + kind + " \"" + proper + "\"";
    case 1: return proper + ", " + kind;
    case 2: return kind + " " + proper + " №" + std::to_string(1 + rng() % 30);
    default: return proper + "-" + Pick(kProper, rng) + " " + kind;
    }
}

// An advert's memo: two to five phrases, some on lines of their own.
inline std::string AdvertMemo(std::mt19937& rng) {
    std::string s;
    for (int i = 0, n = 2 + static_cast<int>(rng() % 4); i < n; ++i)
        s += std::string(i ? (rng() % 4 ? " " : "\r\n") : "") + Pick(kPhrases, rng);
    return s;
}

}  // namespace urbis::bench
