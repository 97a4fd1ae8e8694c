<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CityBuild</name>
    <message>
        <source>N маршрутов-примеров по настоящим улицам, когда в данных их нет</source>
        <translation>N sample routes along real streets when the data has none</translation>
    </message>
    <message>
        <source>N предложений недвижимости, отмеченных как примеры</source>
        <translation>N real-estate offers marked as samples</translation>
    </message>
    <message>
        <source>urbis-citybuild: пропущено объектов с нулевым байтом в тегах: %1</source>
        <translation>urbis-citybuild: %1 objects left out: their tags hold a zero byte</translation>
    </message>
    <message>
        <source>Собирает папку данных города из файла OpenStreetMap.
  INPUT   файл OpenStreetMap (.osm, .osm.bz2, .osm.pbf)
  OUTDIR  получает BASE/ (data.dat, user.dat, photo.dat), Default.lib и Znaki.lib</source>
        <translation>Builds a city&apos;s data folder from an OpenStreetMap file.
  INPUT   an OpenStreetMap file (.osm, .osm.bz2, .osm.pbf)
  OUTDIR  receives BASE/ (data.dat, user.dat, photo.dat), Default.lib and Znaki.lib</translation>
    </message>
    <message>
        <source>база данных</source>
        <translation>database</translation>
    </message>
    <message>
        <source>библиотеки значков</source>
        <translation>icon libraries</translation>
    </message>
    <message>
        <source>готово</source>
        <translation>done</translation>
    </message>
    <message>
        <source>два свободных рекламных места на карте у центра города</source>
        <translation>two free advertising places on the map near the city&apos;s centre</translation>
    </message>
    <message>
        <source>здания и адреса</source>
        <translation>buildings and addresses</translation>
    </message>
    <message>
        <source>карта</source>
        <translation>map</translation>
    </message>
    <message>
        <source>название города</source>
        <translation>the town&apos;s name</translation>
    </message>
    <message>
        <source>организации</source>
        <translation>firms</translation>
    </message>
    <message>
        <source>папка dist пакета @openstreetmap/id-tagging-schema (названия рубрик)</source>
        <translation>the dist folder of @openstreetmap/id-tagging-schema (category names)</translation>
    </message>
    <message>
        <source>папка icons пакета @mapbox/maki (библиотеки значков)</source>
        <translation>the icons folder of @mapbox/maki (icon libraries)</translation>
    </message>
    <message>
        <source>проверка: карта открывается программой</source>
        <translation>check: the program opens the map</translation>
    </message>
    <message>
        <source>расписание GTFS (папка или .zip): его остановки и маршруты на карте</source>
        <translation>a GTFS feed (folder or .zip): its stops and routes on the map</translation>
    </message>
    <message>
        <source>расписание транспорта (GTFS)</source>
        <translation>transit feed (GTFS)</translation>
    </message>
    <message>
        <source>сортировка: данные идут не по порядку</source>
        <translation>sorting: the data is out of order</translation>
    </message>
    <message>
        <source>транспорт</source>
        <translation>transport</translation>
    </message>
    <message>
        <source>файл справки (.chm) программы</source>
        <translation>the program&apos;s help file (.chm)</translation>
    </message>
    <message>
        <source>файл справки (.chm) — пример статьи фирмы с баннера</source>
        <translation>a help file (.chm): the banner firm&apos;s sample article</translation>
    </message>
    <message>
        <source>фотографии для примеров предложений (urbis-samplephotos DIR)</source>
        <translation>photos for the sample offers (urbis-samplephotos DIR)</translation>
    </message>
    <message>
        <source>фотографии зданий, файлы названы по ID объекта карты</source>
        <translation>building photos, files named by the map object&apos;s ID</translation>
    </message>
    <message>
        <source>чтение отношений</source>
        <translation>reading relations</translation>
    </message>
    <message>
        <source>чтение точек, линий и площадей</source>
        <translation>reading points, lines and areas</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>--address: нужно S1 H1 или S1 H1 S2 H2</source>
        <translation>--address: wants S1 H1 or S1 H1 S2 H2</translation>
    </message>
    <message>
        <source>--category — только с --address</source>
        <translation>--category goes with --address</translation>
    </message>
    <message>
        <source>--fast и --quality вместе нельзя</source>
        <translation>--fast and --quality do not go together</translation>
    </message>
    <message>
        <source>--layout нужен --region all</source>
        <translation>--layout needs --region all</translation>
    </message>
    <message>
        <source>--orientation: auto, portrait или landscape</source>
        <translation>--orientation: auto, portrait or landscape</translation>
    </message>
    <message>
        <source>--page: номера листов от 0 до %1</source>
        <translation>--page: sheet numbers from 0 to %1</translation>
    </message>
    <message>
        <source>--paper: A4 или A3</source>
        <translation>--paper: A4 or A3</translation>
    </message>
    <message>
        <source>--raster: нужно FILE,X0,Y0,X1,Y1: %1</source>
        <translation>--raster wants FILE,X0,Y0,X1,Y1: %1</translation>
    </message>
    <message>
        <source>--region: screen или all</source>
        <translation>--region: screen or all</translation>
    </message>
    <message>
        <source>--set ждёт ИМЯ=ЗНАЧЕНИЕ, а не «%1»</source>
        <translation>--set takes NAME=VALUE, not “%1”</translation>
    </message>
    <message>
        <source>--size: от 1x1 до 20000x20000 точек</source>
        <translation>--size: from 1x1 to 20000x20000 pixels</translation>
    </message>
    <message>
        <source>article DIR FIRM_ID
    страницы статьи фирмы (JSON); статус 1 и одна строка, если статьи нет</source>
        <translation>article DIR FIRM_ID
    the pages of a firm&apos;s article (JSON); status 1 and one line when it has none</translation>
    </message>
    <message>
        <source>bookmarks DIR
    закладки пользователя с их прямоугольниками на карте (JSON)</source>
        <translation>bookmarks DIR
    the user&apos;s bookmarks with their map rectangles (JSON)</translation>
    </message>
    <message>
        <source>category-firms DIR ID
    фирмы рубрики ID, как их показывает список фирм (JSON)</source>
        <translation>category-firms DIR ID
    the firms of category ID as the firm list shows them (JSON)</translation>
    </message>
    <message>
        <source>db-open DIR
    открыть папку данных DIR (с BASE), как программа, создав и обновив
    недостающее; вывести число строк таблиц (JSON)</source>
        <translation>db-open DIR
    open the data folder DIR (holding BASE) as the program does, creating and
    upgrading what is missing; print the tables&apos; row counts (JSON)</translation>
    </message>
    <message>
        <source>favourites DIR [--add ID] [--remove ID]
    избранные фирмы пользователя, после добавления или удаления одной (JSON)</source>
        <translation>favourites DIR [--add ID] [--remove ID]
    the user&apos;s favourite firms, after adding or removing one (JSON)</translation>
    </message>
    <message>
        <source>firm-card DIR ID
    строка и карточка фирмы, по тексту HTML на строку, как их показывает список фирм (JSON)</source>
        <translation>firm-card DIR ID
    the firm&apos;s row and card, one HTML text per row, as the firm list shows them (JSON)</translation>
    </message>
    <message>
        <source>help-pages DIR
    страницы файла справки проекта, как их перечисляет окно справки (JSON)</source>
        <translation>help-pages DIR
    the pages of the project&apos;s help file as the help window lists them (JSON)</translation>
    </message>
    <message>
        <source>journey DIR --from STOP|feed:ID|&quot;STREET,HOUSE&quot; --to STOP|feed:ID|&quot;STREET,HOUSE&quot;
        [--depart &quot;YYYY-MM-DD HH:MM&quot;] [--max-rides N]
    поездки по расписанию города с отправлением в это время (по умолчанию сейчас) в порядке
    прибытия, каждая с меньшим числом поездок, чем любая более быстрая, с поездками и пешими
    переходами (JSON)</source>
        <translation>journey DIR --from STOP|feed:ID|&quot;STREET,HOUSE&quot; --to STOP|feed:ID|&quot;STREET,HOUSE&quot;
        [--depart &quot;YYYY-MM-DD HH:MM&quot;] [--max-rides N]
    the journeys on the city&apos;s timetable leaving then (default: now), in arrival order,
    each with fewer rides than any faster one, with their rides and walks (JSON)</translation>
    </message>
    <message>
        <source>map-edit (--blob F | --stream F) [--scale S] [--undo-levels N] SCRIPT -o OUT
    применить сценарий команд правки, по одной в строке (select X Y, move DX DY, rotate DEG,
    scale FX FY SX SY, clone, delete, to-front, to-back, group [ID...], ungroup, lock,
    unlock, node-move I X Y, node-add I [X Y], node-delete I, undo, redo, draw KIND X Y ...,
    см. README), и записать карту в виде исходной; неверная строка останавливает с её номером (статус 2)</source>
        <translation>map-edit (--blob F | --stream F) [--scale S] [--undo-levels N] SCRIPT -o OUT
    apply a script of editing commands, one per line (select X Y, move DX DY, rotate DEG,
    scale FX FY SX SY, clone, delete, to-front, to-back, group [ID...], ungroup, lock,
    unlock, node-move I X Y, node-add I [X Y], node-delete I, undo, redo, draw KIND X Y ...,
    see the README), and
    write the map in the input&apos;s form; a bad line stops with its number (status 2)</translation>
    </message>
    <message>
        <source>map-find-address (--blob F | --stream F | --data DIR) [--words] [--category C] TOWN STREET HOUSE
    объекты по адресу (JSON); пустые части задаются как &quot;&quot;</source>
        <translation>map-find-address (--blob F | --stream F | --data DIR) [--words] [--category C] TOWN STREET HOUSE
    the objects at an address (JSON); empty parts are given as &quot;&quot;</translation>
    </message>
    <message>
        <source>map-find-at (--blob F | --stream F | --data DIR) [--scale S] [--index N] [--filter] X Y
    объекты под точкой карты в порядке рисования (JSON)</source>
        <translation>map-find-at (--blob F | --stream F | --data DIR) [--scale S] [--index N] [--filter] X Y
    the objects under a map point, in drawing order (JSON)</translation>
    </message>
    <message>
        <source>map-info (--blob FILE | --stream FILE | --data DIR) [--json] [--check-log DIR]
    загрузить карту, как это делает программа, и описать её; --check-log проходит
    проверку и записывает изъятое в DIR/errors.log</source>
        <translation>map-info (--blob FILE | --stream FILE | --data DIR) [--json] [--check-log DIR]
    load a map as the program does and describe it; --check-log runs the
    check pass and writes what it took out to DIR/errors.log</translation>
    </message>
    <message>
        <source>map-sample [--objects N] [--seed S] (--blob FILE | --stream FILE)
    записать сгенерированный пример города как блок или поток карты</source>
        <translation>map-sample [--objects N] [--seed S] (--blob FILE | --stream FILE)
    write a generated sample city as a map blob or stream</translation>
    </message>
    <message>
        <source>nearest-stop DIR STREET HOUSE
    остановка, ближайшая к зданию по адресу; -1, если её нет (JSON)</source>
        <translation>nearest-stop DIR STREET HOUSE
    the stop nearest to the building at the address; -1 when none (JSON)</translation>
    </message>
    <message>
        <source>note-add DIR --group NAME --x X --y Y --name N [--lib L --pic P] [--text T]
    добавить заметку в группу NAME (создаётся, если её нет), сохранив её до
    ответа; выводит ID заметки (JSON)</source>
        <translation>note-add DIR --group NAME --x X --y Y --name N [--lib L --pic P] [--text T]
    add a note to the group NAME (made when missing), saved before the
    command answers; prints the note&apos;s ID (JSON)</translation>
    </message>
    <message>
        <source>notes DIR
    группы заметок пользователя с их заметками (JSON)</source>
        <translation>notes DIR
    the user&apos;s note groups with their notes (JSON)</translation>
    </message>
    <message>
        <source>offers DIR [--kind N] [--district N] [--street TEXT] [--rooms N|more4] [--price-from N]
       [--price-to N] [--area-from N] [--area-to N] [--new] [--sort 0..4]
    предложения недвижимости, которые панель показывает для этого выбора, в её порядке,
    и сколько отметок она ставит на карту (JSON)</source>
        <translation>offers DIR [--kind N] [--district N] [--street TEXT] [--rooms N|more4] [--price-from N]
       [--price-to N] [--area-from N] [--area-to N] [--new] [--sort 0..4]
    the real-estate offers the panel lists for these choices, in its order, and
    how many markers it puts on the map (JSON)</translation>
    </message>
    <message>
        <source>photos DIR (--building OBJECT_ID | --offer ID)
    фотографии здания или предложения: формат и размер каждой (JSON)</source>
        <translation>photos DIR (--building OBJECT_ID | --offer ID)
    a building&apos;s or an offer&apos;s photos: format and size of each (JSON)</translation>
    </message>
    <message>
        <source>print-cards DIR ID... -o OUT.pdf
    напечатать карточки фирм, как список фирм, в PDF</source>
        <translation>print-cards DIR ID... -o OUT.pdf
    print the firms&apos; cards as the firm list does, into a PDF</translation>
    </message>
    <message>
        <source>print-map (--data DIR | --blob F) [--region screen|all] [--scale map|screen|N] [--center X,Y]
          [--view-scale S] [--size WxH] [--page COL,ROW] [--layout] [--paper A4|A3] [--contour]
          [--numbers] [--title TEXT] -o OUT.pdf
    напечатать карту, как диалог печати, в PDF (с масштабом и текстом)</source>
        <translation>print-map (--data DIR | --blob F) [--region screen|all] [--scale map|screen|N] [--center X,Y]
          [--view-scale S] [--size WxH] [--page COL,ROW] [--layout] [--paper A4|A3] [--contour]
          [--numbers] [--title TEXT] -o OUT.pdf
    print the map as the print dialog does, into a PDF (the scale printed as text too)</translation>
    </message>
    <message>
        <source>render (--blob F | --stream F | --data DIR) [--center X,Y] [--scale S] [--size WxH] [--quality | --fast]
       [--3d] [--icons DIR] [--labels OUT.json] -o OUT.png
    нарисовать один вид карты, как это делает окно; --labels записывает каждую
    размещённую подпись (вид, текст, четыре угла, высота) и каждую пропущенную (почему)</source>
        <translation>render (--blob F | --stream F | --data DIR) [--center X,Y] [--scale S] [--size WxH] [--quality | --fast]
       [--3d] [--icons DIR] [--labels OUT.json] -o OUT.png
    draw one view of the map as the window does; --labels writes every label
    it placed (kind, text, four corners, height) and every one it left out (why)</translation>
    </message>
    <message>
        <source>rubricator DIR [--filter TEXT]
    дерево рубрик папки данных DIR, как его показывает рубрикатор,
    суженное по TEXT, с отмеченными совпадениями (JSON)</source>
        <translation>rubricator DIR [--filter TEXT]
    the category tree of the data folder DIR as the rubricator shows it,
    narrowed by TEXT and with the matches marked (JSON)</translation>
    </message>
    <message>
        <source>search DIR (--words TEXT | --street S [--house H] [--phone P] [--email E] |
              --address S1 H1 [S2 H2] [--category C])
    поиск фирм справочника в папке данных DIR; ID найденных фирм
    в порядке результата (JSON)</source>
        <translation>search DIR (--words TEXT | --street S [--house H] [--phone P] [--email E] |
              --address S1 H1 [S2 H2] [--category C])
    the directory&apos;s firm search on the data folder DIR; the found firms&apos; IDs
    in result order (JSON)</translation>
    </message>
    <message>
        <source>send-report --host H [--port P] --firm NAME [--name V] [--address V] [--category V]
            [--phone V] [--site V] [--email V] [--comment TEXT]
    отправить одно сообщение об ошибке на сервер, как программа; выводит
    ответ сервера (JSON); статус 0 ровно тогда, когда оно доставлено</source>
        <translation>send-report --host H [--port P] --firm NAME [--name V] [--address V] [--category V]
            [--phone V] [--site V] [--email V] [--comment TEXT]
    send one error report to the report server as the program does; prints the
    server&apos;s answer (JSON); exit status 0 exactly when it was delivered</translation>
    </message>
    <message>
        <source>settings DIR [--set ИМЯ=ЗНАЧЕНИЕ]...
    действующие настройки: издателя (запись проекта) и пользователя поверх них,
    после сохранения заданных значений пользователя (JSON)</source>
        <translation>settings DIR [--set NAME=VALUE]...
    the settings in force: the publisher&apos;s (the project record&apos;s) and the user&apos;s over them,
    after storing the user&apos;s values given (JSON)</translation>
    </message>
    <message>
        <source>stop-routes DIR STOP_ID
    название остановки и маршруты через неё (JSON)</source>
        <translation>stop-routes DIR STOP_ID
    a stop&apos;s name and the routes that serve it (JSON)</translation>
    </message>
    <message>
        <source>trips DIR FROM_STOP_ID TO_STOP_ID
    прямые маршруты и варианты с одной пересадкой [маршрут, остановка, маршрут] между двумя остановками (JSON)</source>
        <translation>trips DIR FROM_STOP_ID TO_STOP_ID
    the direct routes and the one-transfer variants [route, stop, route] between two stops (JSON)</translation>
    </message>
    <message>
        <source>Данные программы из командной строки; «urbis-cli COMMAND --help» — о команде.</source>
        <translation>The program&apos;s data from the command line; &apos;urbis-cli COMMAND --help&apos; tells of a command.</translation>
    </message>
    <message>
        <source>библиотека значков</source>
        <translation>icon library</translation>
    </message>
    <message>
        <source>блок карты (raw deflate, как в записи проекта)</source>
        <translation>a map blob (raw deflate, as the project record keeps it)</translation>
    </message>
    <message>
        <source>быстро, без сглаживания</source>
        <translation>fast, without antialiasing</translation>
    </message>
    <message>
        <source>вид недвижимости</source>
        <translation>kind of property</translation>
    </message>
    <message>
        <source>всё о карте в JSON</source>
        <translation>everything about the map as JSON</translation>
    </message>
    <message>
        <source>глубина истории отмены</source>
        <translation>levels of the undo history</translation>
    </message>
    <message>
        <source>город и улица по словам</source>
        <translation>town and street by words</translation>
    </message>
    <message>
        <source>группа заметок (создаётся, если её нет)</source>
        <translation>the note group (made when missing)</translation>
    </message>
    <message>
        <source>добавить фирму в избранное</source>
        <translation>add a firm to the favourites</translation>
    </message>
    <message>
        <source>дом</source>
        <translation>house</translation>
    </message>
    <message>
        <source>его порт</source>
        <translation>its port</translation>
    </message>
    <message>
        <source>заголовок</source>
        <translation>title</translation>
    </message>
    <message>
        <source>задать свою настройку (можно несколько раз)</source>
        <translation>set a value of your own (may be given more than once)</translation>
    </message>
    <message>
        <source>значок</source>
        <translation>icon</translation>
    </message>
    <message>
        <source>искать по сетке с ячейками N единиц карты</source>
        <translation>search through a grid of cells of N map units</translation>
    </message>
    <message>
        <source>исправленная почта</source>
        <translation>corrected e-mail</translation>
    </message>
    <message>
        <source>исправленная рубрика</source>
        <translation>corrected category</translation>
    </message>
    <message>
        <source>исправленное название</source>
        <translation>corrected name</translation>
    </message>
    <message>
        <source>исправленный адрес</source>
        <translation>corrected address</translation>
    </message>
    <message>
        <source>исправленный сайт</source>
        <translation>corrected web site</translation>
    </message>
    <message>
        <source>исправленный телефон</source>
        <translation>corrected phone</translation>
    </message>
    <message>
        <source>карта в виде исходной («-»: стандартный вывод)</source>
        <translation>the map in the input&apos;s form (&apos;-&apos;: standard output)</translation>
    </message>
    <message>
        <source>карта из записи проекта папки данных DIR</source>
        <translation>the map of the project record of the data folder DIR</translation>
    </message>
    <message>
        <source>карта не принята: %1</source>
        <translation>map rejected: %1</translation>
    </message>
    <message>
        <source>когда отправляться (по умолчанию сейчас)</source>
        <translation>when to leave (default: now)</translation>
    </message>
    <message>
        <source>команды:</source>
        <translation>commands:</translation>
    </message>
    <message>
        <source>комментарий</source>
        <translation>comment</translation>
    </message>
    <message>
        <source>комнат</source>
        <translation>rooms</translation>
    </message>
    <message>
        <source>куда</source>
        <translation>where to</translation>
    </message>
    <message>
        <source>лист раскладки с сеткой листов (с --region all)</source>
        <translation>the layout sheet with the grid of sheets (with --region all)</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>масштаб вида</source>
        <translation>the view scale</translation>
    </message>
    <message>
        <source>масштаб карты, экрана или 1:N</source>
        <translation>the map&apos;s scale, the screen&apos;s, or 1:N</translation>
    </message>
    <message>
        <source>масштаб экрана</source>
        <translation>the screen&apos;s scale</translation>
    </message>
    <message>
        <source>название заметки</source>
        <translation>the note&apos;s name</translation>
    </message>
    <message>
        <source>начало случайной последовательности</source>
        <translation>the seed of the random sequence</translation>
    </message>
    <message>
        <source>не удалось записать %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>не удалось записать на стандартный вывод</source>
        <translation>cannot write to standard output</translation>
    </message>
    <message>
        <source>не удаётся прочитать %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>не удаётся прочитать остановки и маршруты %1</source>
        <translation>cannot read the stops and routes of %1</translation>
    </message>
    <message>
        <source>не удаётся прочитать рубрики (таблицу Kateg)</source>
        <translation>the categories (table Kateg) cannot be read</translation>
    </message>
    <message>
        <source>неизвестная команда «%1»</source>
        <translation>unknown command &apos;%1&apos;</translation>
    </message>
    <message>
        <source>непрозрачность рисунков, 0…255</source>
        <translation>the pictures&apos; opacity, 0…255</translation>
    </message>
    <message>
        <source>несжатый поток карты</source>
        <translation>an uncompressed map stream</translation>
    </message>
    <message>
        <source>нет остановки %1</source>
        <translation>no stop %1</translation>
    </message>
    <message>
        <source>нет слов для поиска</source>
        <translation>no words to search for</translation>
    </message>
    <message>
        <source>нет фирмы %1</source>
        <translation>no firm %1</translation>
    </message>
    <message>
        <source>номера домов</source>
        <translation>house numbers</translation>
    </message>
    <message>
        <source>нужен --%1</source>
        <translation>--%1 is required</translation>
    </message>
    <message>
        <source>нужен --building OBJECT_ID или --offer ID</source>
        <translation>give --building OBJECT_ID or --offer ID</translation>
    </message>
    <message>
        <source>нужен -o OUT</source>
        <translation>-o OUT is required</translation>
    </message>
    <message>
        <source>нужен -o OUT.pdf</source>
        <translation>-o OUT.pdf is required</translation>
    </message>
    <message>
        <source>нужен -o OUT.png</source>
        <translation>-o OUT.png is required</translation>
    </message>
    <message>
        <source>нужен один вид поиска: --words, --street/--phone/--email или --address</source>
        <translation>give one kind of search: --words, --street/--phone/--email or --address</translation>
    </message>
    <message>
        <source>нужна одна карта: --blob FILE, --stream FILE или --data DIR</source>
        <translation>give one map: --blob FILE, --stream FILE or --data DIR</translation>
    </message>
    <message>
        <source>нужна улица, телефон или почта</source>
        <translation>give a street, a phone or an e-mail</translation>
    </message>
    <message>
        <source>нужны --host и --firm</source>
        <translation>--host and --firm are required</translation>
    </message>
    <message>
        <source>объёмные здания</source>
        <translation>3-D buildings</translation>
    </message>
    <message>
        <source>один лист сетки</source>
        <translation>one sheet of the grid</translation>
    </message>
    <message>
        <source>откуда</source>
        <translation>where from</translation>
    </message>
    <message>
        <source>отчёт о подписях кадра: размещённые и пропущенные (JSON)</source>
        <translation>the frame&apos;s account of its labels: placed and left out (JSON)</translation>
    </message>
    <message>
        <source>папка с Default.lib и Znaki.lib</source>
        <translation>a folder with Default.lib and Znaki.lib</translation>
    </message>
    <message>
        <source>площадь до</source>
        <translation>area up to</translation>
    </message>
    <message>
        <source>площадь от</source>
        <translation>area from</translation>
    </message>
    <message>
        <source>поездок не больше (3)</source>
        <translation>at most this many rides (3)</translation>
    </message>
    <message>
        <source>поиск по адресу: улица и дом (и второй адрес угла)</source>
        <translation>search by address: street and house (and a corner&apos;s second address)</translation>
    </message>
    <message>
        <source>поиск по словам</source>
        <translation>search by words</translation>
    </message>
    <message>
        <source>положение листа (по умолчанию — по печатаемому виду)</source>
        <translation>the sheet&apos;s orientation (by default the printed view&apos;s)</translation>
    </message>
    <message>
        <source>порядок списка</source>
        <translation>the list&apos;s order</translation>
    </message>
    <message>
        <source>пройти проверку и записать изъятое в DIR/errors.log</source>
        <translation>run the check pass and write what it took out to DIR/errors.log</translation>
    </message>
    <message>
        <source>размер рисунка в точках (по умолчанию 1024x768)</source>
        <translation>the picture&apos;s size in pixels (default 1024x768)</translation>
    </message>
    <message>
        <source>размер экрана в точках</source>
        <translation>the screen&apos;s size in pixels</translation>
    </message>
    <message>
        <source>район</source>
        <translation>district</translation>
    </message>
    <message>
        <source>рисунки поверх объектов</source>
        <translation>pictures over the objects</translation>
    </message>
    <message>
        <source>рисунок на прямоугольнике карты между углами</source>
        <translation>a picture on the map rectangle between its corners</translation>
    </message>
    <message>
        <source>рубрика поиска по адресу</source>
        <translation>the category of an address search</translation>
    </message>
    <message>
        <source>с фильтром показа</source>
        <translation>with the display filter</translation>
    </message>
    <message>
        <source>сервер сообщений об ошибках</source>
        <translation>the error report server</translation>
    </message>
    <message>
        <source>середина вида в единицах карты</source>
        <translation>the view&apos;s centre in map units</translation>
    </message>
    <message>
        <source>середина экрана</source>
        <translation>the screen&apos;s centre</translation>
    </message>
    <message>
        <source>со сглаживанием (так рисуется по умолчанию)</source>
        <translation>antialiased (the default)</translation>
    </message>
    <message>
        <source>текст заметки</source>
        <translation>the note&apos;s text</translation>
    </message>
    <message>
        <source>текущий экран или вся карта по листам</source>
        <translation>the current screen, or the whole map in sheets</translation>
    </message>
    <message>
        <source>телефон</source>
        <translation>phone</translation>
    </message>
    <message>
        <source>только контуры</source>
        <translation>outlines only</translation>
    </message>
    <message>
        <source>только новые</source>
        <translation>new only</translation>
    </message>
    <message>
        <source>только объекты рубрики C</source>
        <translation>objects of category C only</translation>
    </message>
    <message>
        <source>только рубрики с этим текстом</source>
        <translation>only the categories holding this text</translation>
    </message>
    <message>
        <source>точка карты</source>
        <translation>a map point</translation>
    </message>
    <message>
        <source>у проекта нет файла справки</source>
        <translation>the project has no help file</translation>
    </message>
    <message>
        <source>у фирмы %1 нет статьи</source>
        <translation>firm %1 has no article</translation>
    </message>
    <message>
        <source>убрать фирму из избранного</source>
        <translation>remove a firm from the favourites</translation>
    </message>
    <message>
        <source>улица</source>
        <translation>street</translation>
    </message>
    <message>
        <source>улица, как её набирают в панели</source>
        <translation>the street, as typed in the panel</translation>
    </message>
    <message>
        <source>файл PDF («-»: стандартный вывод)</source>
        <translation>the PDF file (&apos;-&apos;: standard output)</translation>
    </message>
    <message>
        <source>файл PNG («-»: стандартный вывод)</source>
        <translation>the PNG file (&apos;-&apos;: standard output)</translation>
    </message>
    <message>
        <source>фирма, о которой сообщение</source>
        <translation>the firm the report is about</translation>
    </message>
    <message>
        <source>формат бумаги</source>
        <translation>paper size</translation>
    </message>
    <message>
        <source>фотографии здания</source>
        <translation>a building&apos;s photos</translation>
    </message>
    <message>
        <source>фотографии предложения</source>
        <translation>an offer&apos;s photos</translation>
    </message>
    <message>
        <source>цена до</source>
        <translation>price up to</translation>
    </message>
    <message>
        <source>цена от</source>
        <translation>price from</translation>
    </message>
    <message>
        <source>число объектов</source>
        <translation>number of objects</translation>
    </message>
    <message>
        <source>электронная почта</source>
        <translation>e-mail</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1: %2 (справка: %1 --help)</source>
        <translation>%1: %2 (see %1 --help)</translation>
    </message>
    <message>
        <source>%1: «%2» — не целое число</source>
        <translation>%1: &apos;%2&apos; is not a whole number</translation>
    </message>
    <message>
        <source>%1: «%2» — не число</source>
        <translation>%1: &apos;%2&apos; is not a number</translation>
    </message>
    <message>
        <source>%1: «%2» — нужны два числа через «%3»</source>
        <translation>%1: &apos;%2&apos; wants two numbers with &apos;%3&apos; between</translation>
    </message>
    <message>
        <source>%1: нужно число больше 0, а не %2</source>
        <translation>%1: wants a number above 0, not %2</translation>
    </message>
    <message>
        <source>%1: нужно число не больше %2, а не %3</source>
        <translation>%1: wants a number of at most %2, not %3</translation>
    </message>
    <message>
        <source>%1: нужно число не меньше %2, а не %3</source>
        <translation>%1: wants a number of at least %2, not %3</translation>
    </message>
    <message>
        <source>%1: нужно число от %2 до %3, а не %4</source>
        <translation>%1: wants a number from %2 to %3, not %4</translation>
    </message>
    <message>
        <source>использование: %1 %2</source>
        <translation>usage: %1 %2</translation>
    </message>
    <message>
        <source>не показывать ход работы</source>
        <translation>show no progress</translation>
    </message>
    <message>
        <source>неизвестный параметр «%1»</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>параметры:</source>
        <translation>options:</translation>
    </message>
    <message>
        <source>показать версию программы</source>
        <translation>show the program&apos;s version</translation>
    </message>
    <message>
        <source>показать эту справку</source>
        <translation>show this help</translation>
    </message>
    <message>
        <source>показывать ход работы и вне терминала</source>
        <translation>show the progress when not on a terminal too</translation>
    </message>
    <message>
        <source>у параметра %1 нет значения</source>
        <translation>option %1 wants a value</translation>
    </message>
</context>
<context>
    <name>MapEditorMain</name>
    <message>
        <source>--raster: нужно FILE,X0,Y0,X1,Y1 с углами прямоугольника</source>
        <translation>--raster wants FILE,X0,Y0,X1,Y1 with corners of a rectangle</translation>
    </message>
    <message>
        <source>Редактор карты издателя.</source>
        <translation>The publisher&apos;s map editor.</translation>
    </message>
    <message>
        <source>блок карты (raw deflate, как в записи проекта)</source>
        <translation>a map blob (raw deflate, as the project record keeps it)</translation>
    </message>
    <message>
        <source>карта из записи проекта в DIR/BASE/data.dat</source>
        <translation>the map of the project record in DIR/BASE/data.dat</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>несжатый поток карты</source>
        <translation>an uncompressed map stream</translation>
    </message>
    <message>
        <source>нужна одна карта: --data DIR, --blob FILE или --stream FILE</source>
        <translation>give one map: --data DIR, --blob FILE or --stream FILE</translation>
    </message>
    <message>
        <source>рисунок под картой между углами (X0, Y0) и (X1, Y1)</source>
        <translation>a picture file laid under the map between its corners (X0, Y0) and (X1, Y1)</translation>
    </message>
</context>
<context>
    <name>Mvt2Osm</name>
    <message>
        <source>urbis-mvt2osm: узлов %1, линий %2, отношений %3; тегов с управляющими символами пропущено: %4</source>
        <translation>urbis-mvt2osm: %1 nodes, %2 ways, %3 relations; %4 tags dropped for control characters</translation>
    </message>
    <message>
        <source>Превращает векторные тайлы OpenStreetMap (со всеми тегами) обратно в файл OpenStreetMap;
масштаб, столбец и строку тайла даёт имя его файла. OUT «-»: на стандартный вывод.</source>
        <translation>Turns OpenStreetMap vector tiles (every tag kept) back into an OpenStreetMap file;
each tile&apos;s zoom, column and row come from its file name. OUT &apos;-&apos;: standard output.</translation>
    </message>
    <message>
        <source>запись</source>
        <translation>writing</translation>
    </message>
    <message>
        <source>не удаётся прочитать</source>
        <translation>cannot read</translation>
    </message>
    <message>
        <source>неизвестный формат «%1»</source>
        <translation>unknown format &apos;%1&apos;</translation>
    </message>
    <message>
        <source>тайл %1 из %2</source>
        <translation>tile %1 of %2</translation>
    </message>
    <message>
        <source>формат стандартного вывода: osm.pbf (по умолчанию), osm, opl</source>
        <translation>the format on standard output: osm.pbf (default), osm, opl</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>[параметры Qt, например -platform ИМЯ]</source>
        <translation>[Qt options such as -platform NAME]</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Открывает город из папки данных (BASE с data.dat, Default.lib, Znaki.lib) рядом с программой,
иначе в ~/.local/share/urbis, /usr/local/share/urbis или /usr/share/urbis.
Без дисплея запускает виртуальный, к которому подключается VNC-клиент на 127.0.0.1:5900.</source>
        <translation>Opens the city of the data folder (BASE with data.dat, Default.lib, Znaki.lib) beside the program,
else in ~/.local/share/urbis, /usr/local/share/urbis or /usr/share/urbis.
Without a display it starts a virtual one that a VNC viewer reaches on 127.0.0.1:5900.</translation>
    </message>
    <message>
        <source>Урбис</source>
        <translation>Urbis</translation>
    </message>
    <message>
        <source>Урбис
загрузка…</source>
        <translation>Urbis
loading…</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>ReportServer</name>
    <message>
        <source>--listen: нужно ADDR:PORT</source>
        <translation>--listen wants ADDR:PORT</translation>
    </message>
    <message>
        <source>Принимает сообщения программы об ошибках и показывает их издателю.
Без --password-file слушает только 127.0.0.1. Пароль PostgreSQL берётся из PGPASSWORD,
PGPASSFILE или ~/.pgpass.</source>
        <translation>Receives the program&apos;s error reports and shows them to the publisher.
Without --password-file it listens on 127.0.0.1 only. The PostgreSQL password comes from PGPASSWORD,
PGPASSFILE or ~/.pgpass.</translation>
    </message>
    <message>
        <source>адрес и порт (по умолчанию 127.0.0.1:8080; порт 0 — любой свободный)</source>
        <translation>address and port (default 127.0.0.1:8080; port 0: any free one)</translation>
    </message>
    <message>
        <source>лишний аргумент «%1»</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>нужен --db</source>
        <translation>--db is required</translation>
    </message>
    <message>
        <source>файл SQLite или адрес базы PostgreSQL</source>
        <translation>an SQLite file or the address of a PostgreSQL database</translation>
    </message>
    <message>
        <source>файл с паролем издателя (HTTP Basic, пользователь publisher)</source>
        <translation>a file with the publisher&apos;s password (HTTP Basic, user publisher)</translation>
    </message>
</context>
<context>
    <name>SamplePhotos</name>
    <message>
        <source>urbis-samplephotos: не удалось записать %1</source>
        <translation>urbis-samplephotos: cannot write %1</translation>
    </message>
    <message>
        <source>urbis-samplephotos: не удалось создать %1</source>
        <translation>urbis-samplephotos: cannot make %1</translation>
    </message>
    <message>
        <source>Рисует в OUTDIR фасады домов и планы квартир для примеров предложений
недвижимости (urbis-citybuild --offer-photos OUTDIR).</source>
        <translation>Draws house facades and flat plans into OUTDIR for the sample real-estate offers
(urbis-citybuild --offer-photos OUTDIR).</translation>
    </message>
</context>
<context>
    <name>ScaleBar</name>
    <message>
        <source>%1 км</source>
        <translation>%1 km</translation>
    </message>
    <message>
        <source>%1 м</source>
        <translation>%1 m</translation>
    </message>
</context>
<context>
    <name>Screenshot</name>
    <message>
        <source>urbis-screenshot: не удалось снять экран в %1</source>
        <translation>urbis-screenshot: cannot grab the screen into %1</translation>
    </message>
    <message>
        <source>Снимок всего экрана X в PNG (OUT.png «-»: на стандартный вывод).</source>
        <translation>The whole X screen as a PNG (OUT.png &apos;-&apos;: standard output).</translation>
    </message>
</context>
<context>
    <name>TBitmapTool</name>
    <message>
        <source>Загрузить растр из файла</source>
        <translation>Load a raster from a file</translation>
    </message>
</context>
<context>
    <name>urbis::TGraphMenus</name>
    <message>
        <source>Удалить ребро графа</source>
        <translation>Delete graph edge</translation>
    </message>
    <message>
        <source>Удалить точку ребра графа</source>
        <translation>Delete graph edge point</translation>
    </message>
    <message>
        <source>Удалить узел графа</source>
        <translation>Delete graph node</translation>
    </message>
</context>
<context>
    <name>urbis::TMapMenus</name>
    <message>
        <source>Группировать</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Добавить узловую точку</source>
        <translation>Add node</translation>
    </message>
    <message>
        <source>Запрет редактирования</source>
        <translation>Lock editing</translation>
    </message>
    <message>
        <source>Копировать объект</source>
        <translation>Copy object</translation>
    </message>
    <message>
        <source>На задний план</source>
        <translation>Send to back</translation>
    </message>
    <message>
        <source>На передний план</source>
        <translation>Bring to front</translation>
    </message>
    <message>
        <source>Разгруппировать</source>
        <translation>Ungroup</translation>
    </message>
    <message>
        <source>Реинициализировать локальный центр объекта</source>
        <translation>Reset the object&apos;s local centre</translation>
    </message>
    <message>
        <source>Сопоставить узловую точку</source>
        <translation>Snap node</translation>
    </message>
    <message>
        <source>Удалить объект</source>
        <translation>Delete object</translation>
    </message>
    <message>
        <source>Удалить узловую точку</source>
        <translation>Delete node</translation>
    </message>
</context>
<context>
    <name>urbis::TMapPrinter</name>
    <message>
        <source>Карта в этом масштабе займёт %1 листов, а печатается не больше %2. Выберите более мелкий масштаб или один лист (X, Y).</source>
        <translation>At this scale the map takes %1 sheets, and at most %2 are printed. Choose a smaller scale or one sheet (X, Y).</translation>
    </message>
    <message>
        <source>Лист получается нулевого размера: задайте масштаб печати (например, 1:10000) или измените поля листа.</source>
        <translation>The sheet comes out with zero size: set a print scale (for example 1:10000) or change the sheet margins.</translation>
    </message>
    <message>
        <source>Листа %1–%2 на карте нет: в этом масштабе она занимает %3 × %4 листов.</source>
        <translation>There is no sheet %1–%2 on the map: at this scale it takes %3 × %4 sheets.</translation>
    </message>
    <message>
        <source>Макет распечатки карты масштаба </source>
        <translation>Print layout of the map at scale </translation>
    </message>
    <message>
        <source>Не задано имя файла PDF.</source>
        <translation>No PDF file name given.</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1». Проверьте, что папка существует и открыта для записи и что на диске есть место.</source>
        <translation>Could not write the file “%1”. Check that the folder exists and is writable and that the disk has room.</translation>
    </message>
    <message>
        <source>Не удалось начать печать.</source>
        <translation>Could not start printing.</translation>
    </message>
    <message>
        <source>Печать не завершилась.</source>
        <translation>Printing did not finish.</translation>
    </message>
    <message>
        <source>Поля листа шире самого листа: для карты не остаётся места.</source>
        <translation>The margins are wider than the sheet: no room is left for the map.</translation>
    </message>
    <message>
        <source>Принтер «%1» сообщил об ошибке печати.</source>
        <translation>The printer “%1” reported a printing error.</translation>
    </message>
    <message>
        <source>Принтер не принял следующий лист.</source>
        <translation>The printer did not take the next sheet.</translation>
    </message>
    <message>
        <source>лист %1–%2</source>
        <translation>sheet %1–%2</translation>
    </message>
</context>
<context>
    <name>urbis::TMpxMapPrint</name>
    <message>
        <source>Бумага</source>
        <translation>Paper</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>В буфере обмена нет картинки BITMAP !</source>
        <translation>The clipboard holds no bitmap picture!</translation>
    </message>
    <message>
        <source>В масштабе карты</source>
        <translation>At the map’s scale</translation>
    </message>
    <message>
        <source>Верхнее</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>Всю карту</source>
        <translation>The whole map</translation>
    </message>
    <message>
        <source>Документы PDF (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message>
        <source>Заголовок</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Заголовок для распечатки</source>
        <translation>Title of the printout</translation>
    </message>
    <message>
        <source>Заголовок карты-схемы</source>
        <translation>Map title</translation>
    </message>
    <message>
        <source>Загрузка текстур из файла</source>
        <translation>Load a texture from a file</translation>
    </message>
    <message>
        <source>Значение масштаба</source>
        <translation>Scale value</translation>
    </message>
    <message>
        <source>Как на экране</source>
        <translation>As on screen</translation>
    </message>
    <message>
        <source>Куда печатать:</source>
        <translation>Print to:</translation>
    </message>
    <message>
        <source>Левое</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Макет листа</source>
        <translation>Sheet layout</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Масштаб печати</source>
        <translation>Print scale</translation>
    </message>
    <message>
        <source>Масштабная линейка</source>
        <translation>Scale bar</translation>
    </message>
    <message>
        <source>Настройка принтера</source>
        <translation>Printer setup</translation>
    </message>
    <message>
        <source>Нижнее</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>Номер печатаемого листа
(только для режима печати всей карты)</source>
        <translation>Number of the sheet to print
(only when printing the whole map)</translation>
    </message>
    <message>
        <source>Номера домов</source>
        <translation>House numbers</translation>
    </message>
    <message>
        <source>Область печати</source>
        <translation>Print area</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Параметры страницы</source>
        <translation>Page setup</translation>
    </message>
    <message>
        <source>Печатать</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Печатать только контуры</source>
        <translation>Print outlines only</translation>
    </message>
    <message>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Печать в PDF</source>
        <translation>Print to PDF</translation>
    </message>
    <message>
        <source>Печать макета</source>
        <translation>Print layout</translation>
    </message>
    <message>
        <source>По выбору</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Положение листа</source>
        <translation>Sheet orientation</translation>
    </message>
    <message>
        <source>Поля листа (мм)</source>
        <translation>Sheet margins (mm)</translation>
    </message>
    <message>
        <source>Правое</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Рамка листа</source>
        <translation>Sheet frame</translation>
    </message>
    <message>
        <source>Сетка</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Текстура листа</source>
        <translation>Sheet texture</translation>
    </message>
    <message>
        <source>Текущий экран просмотра</source>
        <translation>The current view</translation>
    </message>
    <message>
        <source>Толщина (мм)</source>
        <translation>Width (mm)</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Файл «%1» не читается как картинка.</source>
        <translation>The file “%1” cannot be read as a picture.</translation>
    </message>
    <message>
        <source>Файлы bitmap (*.bmp)</source>
        <translation>Bitmap files (*.bmp)</translation>
    </message>
    <message>
        <source>Цвет бумаги</source>
        <translation>Paper colour</translation>
    </message>
    <message>
        <source>Цвет рамки</source>
        <translation>Frame colour</translation>
    </message>
    <message>
        <source>Что печатать</source>
        <translation>What to print</translation>
    </message>
    <message>
        <source>Шрифты</source>
        <translation>Fonts</translation>
    </message>
    <message>
        <source>альбомное</source>
        <translation>landscape</translation>
    </message>
    <message>
        <source>карта.pdf</source>
        <translation>map.pdf</translation>
    </message>
    <message>
        <source>книжное</source>
        <translation>portrait</translation>
    </message>
    <message>
        <source>очистить</source>
        <translation>clear</translation>
    </message>
    <message>
        <source>по печатаемому виду</source>
        <translation>the printed view&apos;s</translation>
    </message>
</context>
<context>
    <name>urbis::TNoteForm</name>
    <message>
        <source>Автомагазины, автосервис</source>
        <translation>Car shops, car service</translation>
    </message>
    <message>
        <source>Аптеки</source>
        <translation>Pharmacies</translation>
    </message>
    <message>
        <source>Банки, обмен валюты</source>
        <translation>Banks, currency exchange</translation>
    </message>
    <message>
        <source>Бытовые товары и техника</source>
        <translation>Household goods and appliances</translation>
    </message>
    <message>
        <source>Бытовые услуги</source>
        <translation>Household services</translation>
    </message>
    <message>
        <source>Власть</source>
        <translation>Authorities</translation>
    </message>
    <message>
        <source>Водовод</source>
        <translation>Water mains</translation>
    </message>
    <message>
        <source>Дом</source>
        <translation>House</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Имя библиотеки значков</source>
        <translation>Icon library name</translation>
    </message>
    <message>
        <source>Канавы</source>
        <translation>Ditches</translation>
    </message>
    <message>
        <source>Канализация</source>
        <translation>Sewerage</translation>
    </message>
    <message>
        <source>Категория объекта</source>
        <translation>Object category</translation>
    </message>
    <message>
        <source>Квартал</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>Коммерция</source>
        <translation>Commerce</translation>
    </message>
    <message>
        <source>Компьютеры и оргтехника</source>
        <translation>Computers and office equipment</translation>
    </message>
    <message>
        <source>Культура и спорт</source>
        <translation>Culture and sport</translation>
    </message>
    <message>
        <source>Мебель, интерьер</source>
        <translation>Furniture, interior</translation>
    </message>
    <message>
        <source>Медицина</source>
        <translation>Medicine</translation>
    </message>
    <message>
        <source>Не определен</source>
        <translation>Undefined</translation>
    </message>
    <message>
        <source>Образование</source>
        <translation>Education</translation>
    </message>
    <message>
        <source>Овраги, лощины</source>
        <translation>Ravines, hollows</translation>
    </message>
    <message>
        <source>Одежда, обувь</source>
        <translation>Clothes, shoes</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Парикмахерские</source>
        <translation>Hairdressers</translation>
    </message>
    <message>
        <source>Парки, сады</source>
        <translation>Parks, gardens</translation>
    </message>
    <message>
        <source>Постройки деревянные</source>
        <translation>Wooden buildings</translation>
    </message>
    <message>
        <source>Постройки железобетонные</source>
        <translation>Reinforced concrete buildings</translation>
    </message>
    <message>
        <source>Предприятия</source>
        <translation>Enterprises</translation>
    </message>
    <message>
        <source>Продукты</source>
        <translation>Groceries</translation>
    </message>
    <message>
        <source>Район</source>
        <translation>District</translation>
    </message>
    <message>
        <source>Реки, озера, ручьи</source>
        <translation>Rivers, lakes, streams</translation>
    </message>
    <message>
        <source>Ремонт техники</source>
        <translation>Appliance repair</translation>
    </message>
    <message>
        <source>Рестораны, кафе, бары</source>
        <translation>Restaurants, cafés, bars</translation>
    </message>
    <message>
        <source>Скалы</source>
        <translation>Rocks</translation>
    </message>
    <message>
        <source>Событие</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>ТВ, видео, аудио</source>
        <translation>TV, video, audio</translation>
    </message>
    <message>
        <source>Телекоммуникации</source>
        <translation>Telecommunications</translation>
    </message>
    <message>
        <source>Транспорт</source>
        <translation>Transport</translation>
    </message>
    <message>
        <source>Улица</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>Холмы</source>
        <translation>Hills</translation>
    </message>
    <message>
        <source>Энергетика</source>
        <translation>Power supply</translation>
    </message>
</context>
<context>
    <name>urbis::TPrintSheetPreview</name>
    <message>
        <source>Заголовок</source>
        <translation>Title</translation>
    </message>
</context>
<context>
    <name>urbis::TTextForm</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Размер шрифта</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Текстовая метка</source>
        <translation>Text label</translation>
    </message>
    <message>
        <source>Угол наклона</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Шрифт</source>
        <translation>Font</translation>
    </message>
</context>
<context>
    <name>urbis::data::TDM</name>
    <message>
        <source>%1 не является базой данных города: в ней нет записи проекта.
Файл оставлен без изменений.</source>
        <translation>%1 is not a city database: it has no project record.
The file was left unchanged.</translation>
    </message>
    <message>
        <source>Данные города неполные: нет записи проекта или карты</source>
        <translation>The city data are incomplete: no project record or map</translation>
    </message>
    <message>
        <source>Загрузка справочника</source>
        <translation>Loading the directory</translation>
    </message>
    <message>
        <source>Настройка %1 принимает 0 или 1 (false или true), а не «%2»</source>
        <translation>The setting %1 takes 0 or 1 (false or true), not “%2”</translation>
    </message>
    <message>
        <source>Настройка %1 принимает значения от %2 до %3, а не %4</source>
        <translation>The setting %1 takes values from %2 to %3, not %4</translation>
    </message>
    <message>
        <source>Настройка %1: «%2» — не число</source>
        <translation>The setting %1: “%2” is not a number</translation>
    </message>
    <message>
        <source>Не удалось записать %1</source>
        <translation>Could not write %1</translation>
    </message>
    <message>
        <source>Не удалось записать %1.
%2</source>
        <translation>Could not write %1.
%2</translation>
    </message>
    <message>
        <source>Не удалось обновить %1.
%2</source>
        <translation>Could not update %1.
%2</translation>
    </message>
    <message>
        <source>Не удалось обновить таблицу %1 в %2.
%3</source>
        <translation>Could not update the table %1 in %2.
%3</translation>
    </message>
    <message>
        <source>Не удалось прочитать структуру %1</source>
        <translation>Could not read the structure of %1</translation>
    </message>
    <message>
        <source>Не удалось создать таблицу %1 в %2.
%3</source>
        <translation>Could not create the table %1 in %2.
%3</translation>
    </message>
    <message>
        <source>Нет папки данных BASE в %1</source>
        <translation>No BASE data folder in %1</translation>
    </message>
    <message>
        <source>Нет такой настройки: %1</source>
        <translation>There is no such setting: %1</translation>
    </message>
    <message>
        <source>Открытие баз данных</source>
        <translation>Opening the databases</translation>
    </message>
    <message>
        <source>Открытие таблиц</source>
        <translation>Opening the tables</translation>
    </message>
    <message>
        <source>Папка с данными города закрыта для записи, а ваши заметки не удалось перенести из %1 в %2.</source>
        <translation>The city data folder is read-only, and your notes could not be moved from %1 to %2.</translation>
    </message>
    <message>
        <source>Папка с данными города закрыта для записи: ваши заметки и закладки перенесены и теперь хранятся в %1.</source>
        <translation>The city data folder is read-only: your notes and bookmarks were moved and are now kept in %1.</translation>
    </message>
    <message>
        <source>Проверка таблиц</source>
        <translation>Checking the tables</translation>
    </message>
    <message>
        <source>структура не читается</source>
        <translation>the structure cannot be read</translation>
    </message>
</context>
<context>
    <name>urbis::data::TDatabase</name>
    <message>
        <source>%1 не является файлом базы данных</source>
        <translation>%1 is not a database file</translation>
    </message>
    <message>
        <source>Не удалось открыть базу данных %1.
%2</source>
        <translation>Could not open the database %1.
%2</translation>
    </message>
    <message>
        <source>Не удалось прочитать структуру %1</source>
        <translation>Could not read the structure of %1</translation>
    </message>
    <message>
        <source>Не удалось сохранить копию %1</source>
        <translation>Could not save a copy of %1</translation>
    </message>
    <message>
        <source>Нет файла базы данных %1</source>
        <translation>No database file %1</translation>
    </message>
    <message>
        <source>Файл %1 повреждён или не является базой данных.
%2</source>
        <translation>The file %1 is damaged or is not a database.
%2</translation>
    </message>
    <message>
        <source>файл открыт только для чтения</source>
        <translation>the file is open read-only</translation>
    </message>
</context>
<context>
    <name>urbis::directory::AddressMarkers</name>
    <message>
        <source>Показать на карте адреса</source>
        <translation>Show the addresses on the map</translation>
    </message>
    <message>
        <source>Скрыть адреса на карте</source>
        <translation>Hide the addresses on the map</translation>
    </message>
</context>
<context>
    <name>urbis::directory::CardPrint</name>
    <message>
        <source>Не удалось начать печать.</source>
        <translation>Could not start printing.</translation>
    </message>
    <message>
        <source>Нет карточек для печати.</source>
        <translation>No cards to print.</translation>
    </message>
</context>
<context>
    <name>urbis::directory::FirmTexts</name>
    <message>
        <source>Ближайшая остановка</source>
        <translation>Nearest stop</translation>
    </message>
    <message>
        <source>Время работы:</source>
        <translation>Opening hours:</translation>
    </message>
    <message>
        <source>Вс</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>Вт</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>Выходн.дни:</source>
        <translation>Days off:</translation>
    </message>
    <message>
        <source>Количество организаций в списке: </source>
        <translation>Organisations in the list: </translation>
    </message>
    <message>
        <source>Перерыв:</source>
        <translation>Break:</translation>
    </message>
    <message>
        <source>Пн</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>По данному запросу ничего не найдено. </source>
        <translation>Nothing was found for this query. </translation>
    </message>
    <message>
        <source>Показать на карте</source>
        <translation>Show on the map</translation>
    </message>
    <message>
        <source>Показать статью</source>
        <translation>Show the article</translation>
    </message>
    <message>
        <source>Пт</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>Сб</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>Сообщить об ошибке</source>
        <translation>Report an error</translation>
    </message>
    <message>
        <source>Ср</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>Сферы деятельности организации:</source>
        <translation>The organisation’s fields of activity:</translation>
    </message>
    <message>
        <source>Чт</source>
        <translation>Thu</translation>
    </message>
</context>
<context>
    <name>urbis::directory::OfferTexts</name>
    <message>
        <source>Агент:</source>
        <translation>Agent:</translation>
    </message>
    <message>
        <source>Агентство:</source>
        <translation>Agency:</translation>
    </message>
    <message>
        <source>Балкон:</source>
        <translation>Balcony:</translation>
    </message>
    <message>
        <source>Все</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Здание:</source>
        <translation>Building:</translation>
    </message>
    <message>
        <source>Комнат:</source>
        <translation>Rooms:</translation>
    </message>
    <message>
        <source>Найдено:</source>
        <translation>Found:</translation>
    </message>
    <message>
        <source>Планировка:</source>
        <translation>Layout:</translation>
    </message>
    <message>
        <source>Подробнее...</source>
        <translation>More...</translation>
    </message>
    <message>
        <source>Помещение:</source>
        <translation>Premises:</translation>
    </message>
    <message>
        <source>Рекламная статья агенства</source>
        <translation>The agency’s advertising article</translation>
    </message>
    <message>
        <source>Санузел:</source>
        <translation>Bathroom:</translation>
    </message>
    <message>
        <source>Фотографии дома</source>
        <translation>Photos of the house</translation>
    </message>
    <message>
        <source>Фотографии квартиры</source>
        <translation>Photos of the flat</translation>
    </message>
    <message>
        <source>Цена:</source>
        <translation>Price:</translation>
    </message>
    <message>
        <source>больше 4</source>
        <translation>more than 4</translation>
    </message>
    <message>
        <source>жил:</source>
        <translation>living:</translation>
    </message>
    <message>
        <source>кух:</source>
        <translation>kitchen:</translation>
    </message>
    <message>
        <source>материал:</source>
        <translation>material:</translation>
    </message>
    <message>
        <source>общая:</source>
        <translation>total:</translation>
    </message>
    <message>
        <source>т.р.</source>
        <translation>th.</translation>
    </message>
    <message>
        <source>тип:</source>
        <translation>type:</translation>
    </message>
    <message>
        <source>этаж</source>
        <translation>floor</translation>
    </message>
    <message>
        <source>этаж:</source>
        <translation>floor:</translation>
    </message>
    <message>
        <source>этажей:</source>
        <translation>floors:</translation>
    </message>
</context>
<context>
    <name>urbis::directory::OpenHours</name>
    <message>
        <source>Закрыто</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>Закрыто, откроется %1 в %2</source>
        <translation>Closed, opens %1 at %2</translation>
    </message>
    <message>
        <source>Закрыто, откроется в %1</source>
        <translation>Closed, opens at %1</translation>
    </message>
    <message>
        <source>Закрыто, откроется завтра в %1</source>
        <translation>Closed, opens tomorrow at %1</translation>
    </message>
    <message>
        <source>Круглосуточно</source>
        <translation>Open around the clock</translation>
    </message>
    <message>
        <source>Открыто</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Часы работы неизвестны</source>
        <translation>Opening hours unknown</translation>
    </message>
    <message>
        <source>в воскресенье</source>
        <translation>on Sunday</translation>
    </message>
    <message>
        <source>в понедельник</source>
        <translation>on Monday</translation>
    </message>
    <message>
        <source>в пятницу</source>
        <translation>on Friday</translation>
    </message>
    <message>
        <source>в среду</source>
        <translation>on Wednesday</translation>
    </message>
    <message>
        <source>в субботу</source>
        <translation>on Saturday</translation>
    </message>
    <message>
        <source>в четверг</source>
        <translation>on Thursday</translation>
    </message>
    <message>
        <source>во вторник</source>
        <translation>on Tuesday</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TChmFile</name>
    <message>
        <source>В файле справки нет ни одной страницы.</source>
        <translation>The help file has no pages.</translation>
    </message>
    <message>
        <source>Не удалось открыть файл справки.</source>
        <translation>Could not open the help file.</translation>
    </message>
    <message>
        <source>Не удалось открыть файл справки: нет памяти для него.</source>
        <translation>Could not open the help file: not enough memory for it.</translation>
    </message>
    <message>
        <source>Файл справки повреждён: </source>
        <translation>The help file is damaged: </translation>
    </message>
    <message>
        <source>заголовок повреждён</source>
        <translation>the header is damaged</translation>
    </message>
    <message>
        <source>неизвестная версия файла справки</source>
        <translation>unknown version of the help file</translation>
    </message>
    <message>
        <source>оглавление файла повреждено</source>
        <translation>the file’s directory is damaged</translation>
    </message>
    <message>
        <source>сжатая часть файла повреждена</source>
        <translation>the compressed part of the file is damaged</translation>
    </message>
    <message>
        <source>файл пуст</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>файл справки обрезан</source>
        <translation>the help file is cut short</translation>
    </message>
    <message>
        <source>это не файл справки</source>
        <translation>this is not a help file</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFormAdres</name>
    <message>
        <source>Выберите адрес</source>
        <translation>Choose an address</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Дом:</source>
        <translation>House:</translation>
    </message>
    <message>
        <source>Дома улицы</source>
        <translation>Houses of the street</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Улица:</source>
        <translation>Street:</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFormPhoto</name>
    <message>
        <source>Фото</source>
        <translation>Photo</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFormPutZamet</name>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Заметки на схеме</source>
        <translation>Notes on the map</translation>
    </message>
    <message>
        <source>Значки</source>
        <translation>Icons</translation>
    </message>
    <message>
        <source>Название группы заметок</source>
        <translation>Note group name</translation>
    </message>
    <message>
        <source>Название заметки</source>
        <translation>Note name</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameFirm</name>
    <message>
        <source>&amp;Развернуть все карточки</source>
        <translation>&amp;Open all cards</translation>
    </message>
    <message>
        <source>&amp;Свернуть все карточки</source>
        <translation>&amp;Close all cards</translation>
    </message>
    <message>
        <source>Выбрано для печати  (%1 карточек организаций.)
Напечатать их?</source>
        <translation>Selected for printing: %1 organisation cards.
Print them?</translation>
    </message>
    <message>
        <source>Выделить &amp;цветом...</source>
        <translation>Mark with a c&amp;olour...</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Добавить &amp;коментарий</source>
        <translation>Add a co&amp;mment</translation>
    </message>
    <message>
        <source>Добавить в &amp;избранное</source>
        <translation>Add to &amp;favourites</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Изменить &amp;коментарий</source>
        <translation>Change the co&amp;mment</translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Копиро&amp;вать карточку</source>
        <translation>Copy the car&amp;d</translation>
    </message>
    <message>
        <source>Копировать &amp;адрес</source>
        <translation>Copy &amp;address</translation>
    </message>
    <message>
        <source>Копировать карточки в &amp;буфер</source>
        <translation>Copy the cards to the clip&amp;board</translation>
    </message>
    <message>
        <source>Копировать ссылку &amp;geo:</source>
        <translation>Copy &amp;geo: link</translation>
    </message>
    <message>
        <source>На карте</source>
        <translation>On the map</translation>
    </message>
    <message>
        <source>Не удалось сохранить цвет фирмы.</source>
        <translation>Could not save the firm&apos;s colour.</translation>
    </message>
    <message>
        <source>Нет развернутых карточек организаций!
Развернуть все карточки (%1 шт.) и распечатать?</source>
        <translation>No organisation cards are open!
Open all cards (%1) and print them?</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Печать карточек</source>
        <translation>Print cards</translation>
    </message>
    <message>
        <source>Предыдущий список фирм</source>
        <translation>Previous list of firms</translation>
    </message>
    <message>
        <source>Следующий список фирм</source>
        <translation>Next list of firms</translation>
    </message>
    <message>
        <source>Снять своё выделение цвето&amp;м</source>
        <translation>Re&amp;move my colour</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Удалить из &amp;избранного</source>
        <translation>Remove from &amp;favourites</translation>
    </message>
    <message>
        <source>Цвет фирмы</source>
        <translation>Firm colour</translation>
    </message>
    <message>
        <source>карточки.pdf</source>
        <translation>cards.pdf</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameJourneys</name>
    <message>
        <source>%1 %2: %3 → %4 %5</source>
        <translation>%1 %2: %3 → %4 %5</translation>
    </message>
    <message>
        <source>%1 – %2, поездок: %3, пересадок: %4, пешком %5 мин</source>
        <translation>%1 – %2, rides: %3, changes: %4, on foot %5 min</translation>
    </message>
    <message>
        <source>Адрес (улица, дом) или остановка</source>
        <translation>Address (street, house) or stop</translation>
    </message>
    <message>
        <source>Выберите точку на карте</source>
        <translation>Pick a point on the map</translation>
    </message>
    <message>
        <source>Выбрать точку на карте</source>
        <translation>Pick a point on the map</translation>
    </message>
    <message>
        <source>Городской транспорт не прочитан.</source>
        <translation>The city&apos;s transport could not be read.</translation>
    </message>
    <message>
        <source>Как добраться</source>
        <translation>How to get there</translation>
    </message>
    <message>
        <source>Когда:</source>
        <translation>When:</translation>
    </message>
    <message>
        <source>Куда:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>На карте</source>
        <translation>On the map</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Найти поездки, отправляясь в это время</source>
        <translation>Find journeys leaving at this time</translation>
    </message>
    <message>
        <source>Не найдено: %1</source>
        <translation>Not found: %1</translation>
    </message>
    <message>
        <source>Откуда:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Пешком %1 мин: %2 → %3</source>
        <translation>On foot %1 min: %2 → %3</translation>
    </message>
    <message>
        <source>По порядку остановок маршрутов, без расписания.</source>
        <translation>By the routes&apos; order of stops, without a timetable.</translation>
    </message>
    <message>
        <source>По расписанию.</source>
        <translation>By the timetable.</translation>
    </message>
    <message>
        <source>Поездок не найдено.</source>
        <translation>No journeys found.</translation>
    </message>
    <message>
        <source>Точка на карте</source>
        <translation>Point on the map</translation>
    </message>
    <message>
        <source>Укажите, куда ехать.</source>
        <translation>Say where to go.</translation>
    </message>
    <message>
        <source>Укажите, откуда ехать.</source>
        <translation>Say where to start.</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameRubrikator</name>
    <message>
        <source>Пример ввода: кафе окна двери</source>
        <translation>Example: cafe windows doors</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameSearsh</name>
    <message>
        <source>Адрес…</source>
        <translation>Address…</translation>
    </message>
    <message>
        <source>Возможно, вы искали:</source>
        <translation>Did you mean:</translation>
    </message>
    <message>
        <source>Дома улицы</source>
        <translation>Houses of the street</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Номер дома</source>
        <translation>House number</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Очистить поля поиска</source>
        <translation>Clear the search fields</translation>
    </message>
    <message>
        <source>Поиск по организациям, товарам и услугам</source>
        <translation>Search organisations, goods and services</translation>
    </message>
    <message>
        <source>Показаны похожие:</source>
        <translation>Showing similar:</translation>
    </message>
    <message>
        <source>Показать или скрыть поиск по адресу, телефону и e-mail</source>
        <translation>Show or hide the search by address, phone and e-mail</translation>
    </message>
    <message>
        <source>Список улиц</source>
        <translation>List of streets</translation>
    </message>
    <message>
        <source>Только открытые сейчас</source>
        <translation>Open now only</translation>
    </message>
    <message>
        <source>Улица</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>№ телефона</source>
        <translation>Phone no.</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameSearshNedvig</name>
    <message>
        <source> д.</source>
        <translation> No.</translation>
    </message>
    <message>
        <source>S от</source>
        <translation>Area from</translation>
    </message>
    <message>
        <source>Все</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Комнат</source>
        <translation>Rooms</translation>
    </message>
    <message>
        <source>На карте</source>
        <translation>On the map</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Новостройка</source>
        <translation>New building</translation>
    </message>
    <message>
        <source>Предыдущий список</source>
        <translation>Previous list</translation>
    </message>
    <message>
        <source>Район</source>
        <translation>District</translation>
    </message>
    <message>
        <source>Сдача</source>
        <translation>Deal</translation>
    </message>
    <message>
        <source>Следующий список</source>
        <translation>Next list</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Улица</source>
        <translation>Street</translation>
    </message>
    <message>
        <source>Фотографии здания по адресу:</source>
        <translation>Photos of the building at </translation>
    </message>
    <message>
        <source>Фотографии квартиры по адресу:</source>
        <translation>Photos of the flat at </translation>
    </message>
    <message>
        <source>Цена от</source>
        <translation>Price from</translation>
    </message>
    <message>
        <source>до</source>
        <translation>to</translation>
    </message>
    <message>
        <source>м²</source>
        <translation>m²</translation>
    </message>
    <message>
        <source>по агентству</source>
        <translation>by agency</translation>
    </message>
    <message>
        <source>по площади</source>
        <translation>by area</translation>
    </message>
    <message>
        <source>по цене</source>
        <translation>by price</translation>
    </message>
    <message>
        <source>по числу комнат</source>
        <translation>by rooms</translation>
    </message>
    <message>
        <source>по этажу</source>
        <translation>by floor</translation>
    </message>
    <message>
        <source>т.р.</source>
        <translation>th.</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameTransport</name>
    <message>
        <source>&lt;p align=&quot;justify&quot;&gt;&lt;font color=&quot;#347C2C&quot;&gt;1.	Для поиска интересующего Вас маршрута воспользуйтесь вкладкой &quot;поиск маршрута&quot;, выберите маршрут и нажмите кнопку &quot;показать&quot;.&lt;BR&gt; &lt;BR&gt;2.	Для поиска маршрута с пересадкой,нажмите кнопку &quot;1&quot; на панели и выберите на карте начальную остановку.  Нажмите кнопку &quot;2&quot; и выберите конечную остановку. После чего нажмите  кнопку &quot;найти проезд&quot;.&lt;BR&gt; &lt;BR&gt;3.	 Выбор начальной и конечной остановки так же может осуществляться в автоматическом режиме.  Для этого достаточно указать начальный и конечный адрес, нажав кнопку с изображением дома рядом с кнопками &quot;1&quot; и &quot;2&quot;, система автоматически определит ближайшую к введенным адресам остановку.&lt;BR&gt; &lt;BR&gt;Название остановок так же можно выбрать из списка.&lt;/font&gt;&lt;/p&gt;</source>
        <translation>&lt;p align=&quot;justify&quot;&gt;&lt;font color=&quot;#347C2C&quot;&gt;1.	To find a route, use the &quot;route search&quot; box: choose a route and press &quot;show&quot;.&lt;BR&gt; &lt;BR&gt;2.	To find a trip with a transfer, press the button &quot;1&quot; on the panel and pick the first stop on the map. Press the button &quot;2&quot; and pick the last stop. Then press &quot;find trip&quot;.&lt;BR&gt; &lt;BR&gt;3.	The first and last stops can also be chosen for you: give the start and end addresses with the house buttons beside &quot;1&quot; and &quot;2&quot;, and the program finds the stops nearest to them.&lt;BR&gt; &lt;BR&gt;Stops can also be chosen from the lists.&lt;/font&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Выберите маршрут:</source>
        <translation>Choose a route:</translation>
    </message>
    <message>
        <source>Выбирать на карте конечную остановку</source>
        <translation>Pick the last stop on the map</translation>
    </message>
    <message>
        <source>Выбирать на карте начальную остановку</source>
        <translation>Pick the first stop on the map</translation>
    </message>
    <message>
        <source>Городской транспорт</source>
        <translation>City transport</translation>
    </message>
    <message>
        <source>До:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Дом</source>
        <translation>House</translation>
    </message>
    <message>
        <source>Конечная остановка</source>
        <translation>Last stop</translation>
    </message>
    <message>
        <source>Конечная остановка у адреса</source>
        <translation>Last stop near an address</translation>
    </message>
    <message>
        <source>Маршруты с пересадкой (вариантов:%1)</source>
        <translation>Routes with a transfer (options: %1)</translation>
    </message>
    <message>
        <source>Найти маршруты от начальной до конечной остановки</source>
        <translation>Find routes from the first stop to the last</translation>
    </message>
    <message>
        <source>Найти проезд</source>
        <translation>Find trip</translation>
    </message>
    <message>
        <source>Начальная остановка</source>
        <translation>First stop</translation>
    </message>
    <message>
        <source>Начальная остановка у адреса</source>
        <translation>First stop near an address</translation>
    </message>
    <message>
        <source>Остановка:</source>
        <translation>Stop: </translation>
    </message>
    <message>
        <source>От:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Поиск маршрута</source>
        <translation>Route search</translation>
    </message>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Показать маршрут на карте</source>
        <translation>Show the route on the map</translation>
    </message>
    <message>
        <source>Показать остановку на карте</source>
        <translation>Show the stop on the map</translation>
    </message>
    <message>
        <source>Прямые маршруты:</source>
        <translation>Direct routes:</translation>
    </message>
    <message>
        <source>Прямых маршрутов нет!</source>
        <translation>No direct routes!</translation>
    </message>
    <message>
        <source>маршрут не найден</source>
        <translation>route not found</translation>
    </message>
    <message>
        <source>на маршрут:</source>
        <translation>to route:</translation>
    </message>
    <message>
        <source>остановка пересадки не обнаружена</source>
        <translation>transfer stop not found</translation>
    </message>
    <message>
        <source>остановка пересадки:</source>
        <translation>transfer stop:</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameZaklad</name>
    <message>
        <source>&amp;Переименовать закладку</source>
        <translation>&amp;Rename the bookmark</translation>
    </message>
    <message>
        <source>&amp;Удалить закладку</source>
        <translation>&amp;Delete bookmark</translation>
    </message>
    <message>
        <source>Добавить закладку</source>
        <translation>Add bookmark</translation>
    </message>
    <message>
        <source>Добавить закладку...</source>
        <translation>Add a bookmark...</translation>
    </message>
    <message>
        <source>Закладки</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>Изменить имя закладки...</source>
        <translation>Rename the bookmark...</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Название закладки</source>
        <translation>Bookmark name</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Удалить закладку</source>
        <translation>Delete bookmark</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TFrameZamet</name>
    <message>
        <source>&amp;Добавить группу</source>
        <translation>&amp;Add group</translation>
    </message>
    <message>
        <source>&amp;Удалить группу</source>
        <translation>&amp;Delete group</translation>
    </message>
    <message>
        <source>Вы действительно желаете удалить всю группу?
Это приведет к удалению всего содержимого выбранной группы.</source>
        <translation>Do you really want to delete the whole group?
Everything in the chosen group will be deleted.</translation>
    </message>
    <message>
        <source>Вы действительно хотите удалить заметку?</source>
        <translation>Do you really want to delete the note?</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Заметки</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Название группы</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>urbis::directory::THelpWindow</name>
    <message>
        <source>В данных этого города нет файла справки.</source>
        <translation>This city’s data has no help file.</translation>
    </message>
    <message>
        <source>Вперёд</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Не удалось открыть ссылку %1.</source>
        <translation>Could not open the link %1.</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Статья</source>
        <translation>Article</translation>
    </message>
    <message>
        <source>Статья: </source>
        <translation>Article: </translation>
    </message>
    <message>
        <source>Страница «%1» не найдена в файле справки.</source>
        <translation>The page “%1” is not in the help file.</translation>
    </message>
    <message>
        <source>У организации «%1» нет статьи.</source>
        <translation>The organisation “%1” has no article.</translation>
    </message>
    <message>
        <source>У этой организации нет статьи.</source>
        <translation>This organisation has no article.</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TNotebook</name>
    <message>
        <source>ru_RU</source>
        <comment>locale of the month names</comment>
        <translation>en_US</translation>
    </message>
    <message>
        <source>База данных пользователя не открыта.</source>
        <translation>The user database is not open.</translation>
    </message>
    <message>
        <source>Закладка %1 &lt;%2 %3&gt;</source>
        <translation>Bookmark %1 &lt;%2 %3&gt;</translation>
    </message>
    <message>
        <source>Закладка с таким названием уже есть.</source>
        <translation>A bookmark with this name already exists.</translation>
    </message>
    <message>
        <source>Заметка или её группа удалена.</source>
        <translation>The note or its group has been deleted.</translation>
    </message>
    <message>
        <source>Мои заметки</source>
        <translation>My notes</translation>
    </message>
    <message>
        <source>Не удалось переименовать закладку.</source>
        <translation>Could not rename the bookmark.</translation>
    </message>
    <message>
        <source>Не удалось создать группу заметок.</source>
        <translation>Could not create the note group.</translation>
    </message>
    <message>
        <source>Не удалось сохранить группу заметок.</source>
        <translation>Could not save the note group.</translation>
    </message>
    <message>
        <source>Не удалось сохранить закладку.</source>
        <translation>Could not save the bookmark.</translation>
    </message>
    <message>
        <source>Не удалось сохранить заметку.</source>
        <translation>Could not save the note.</translation>
    </message>
    <message>
        <source>Не удалось удалить группу заметок.</source>
        <translation>Could not delete the note group.</translation>
    </message>
    <message>
        <source>Не удалось удалить закладку.</source>
        <translation>Could not delete the bookmark.</translation>
    </message>
    <message>
        <source>Не удалось удалить заметку.</source>
        <translation>Could not delete the note.</translation>
    </message>
    <message>
        <source>Нет такой группы заметок.</source>
        <translation>There is no such note group.</translation>
    </message>
    <message>
        <source>Файл %1 открыт только для чтения.</source>
        <translation>The file %1 is open read-only.</translation>
    </message>
</context>
<context>
    <name>urbis::directory::TfrmPhotoes</name>
    <message>
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Вперёд</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Изображение повреждено</source>
        <translation>The picture is damaged</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Фото</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>Фотографий не найдено</source>
        <translation>No photos found</translation>
    </message>
</context>
<context>
    <name>urbis::feedback::TSendBugForm</name>
    <message>
        <source>Благодарим Вас за участие в жизни проекта!</source>
        <translation>Thank you for taking part in the project!</translation>
    </message>
    <message>
        <source>Если Вы заметили неточности или ошибки в информации, просим</source>
        <translation>If you have noticed inaccuracies or errors in the data,</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Заполните одно из полей для отправки запроса.</source>
        <translation>Fill in one of the fields to send the report.</translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Ошибка в адресе</source>
        <translation>Wrong address</translation>
    </message>
    <message>
        <source>Ошибка в названии</source>
        <translation>Wrong name</translation>
    </message>
    <message>
        <source>Ошибка в названии сайта</source>
        <translation>Wrong web site</translation>
    </message>
    <message>
        <source>Ошибка в телефоне</source>
        <translation>Wrong phone</translation>
    </message>
    <message>
        <source>Ошибка в электронной почте</source>
        <translation>Wrong e-mail</translation>
    </message>
    <message>
        <source>Ошибочная рубрика</source>
        <translation>Wrong category</translation>
    </message>
    <message>
        <source>С помощью данного сервиса Вы можете  принять полноценное</source>
        <translation>With this service you can take a full part</translation>
    </message>
    <message>
        <source>Сообщение об ошибке</source>
        <translation>Error report</translation>
    </message>
    <message>
        <source>Уважаемые пользователи!</source>
        <translation>Dear users!</translation>
    </message>
    <message>
        <source>Укажите правильное название</source>
        <translation>Give the right name</translation>
    </message>
    <message>
        <source>Укажите правильную рубрику</source>
        <translation>Give the right category</translation>
    </message>
    <message>
        <source>Укажите правильный e-mail</source>
        <translation>Give the right e-mail</translation>
    </message>
    <message>
        <source>Укажите правильный адрес</source>
        <translation>Give the right address</translation>
    </message>
    <message>
        <source>Укажите правильный сайт</source>
        <translation>Give the right web site</translation>
    </message>
    <message>
        <source>Укажите правильный телефон</source>
        <translation>Give the right phone</translation>
    </message>
    <message>
        <source>актуальном состоянии.</source>
        <translation>up to date.</translation>
    </message>
    <message>
        <source>сообщить об этом нам, заполнив данную форму.</source>
        <translation>please tell us by filling in this form.</translation>
    </message>
    <message>
        <source>участие в формировании и поддержке  информации справочника в</source>
        <translation>in building the directory and keeping its data</translation>
    </message>
</context>
<context>
    <name>urbis::feedback::TSendDialogForm</name>
    <message>
        <source>Готово</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Запрос доставлен. Спасибо за помощь.</source>
        <translation>The report was delivered. Thank you for your help.</translation>
    </message>
    <message>
        <source>Запрос не доставлен</source>
        <translation>The report was not delivered</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отправляем запрос</source>
        <translation>Sending the report</translation>
    </message>
    <message>
        <source>Ошибка код: </source>
        <translation>Error code: </translation>
    </message>
    <message>
        <source>Проверка соединения с интернет</source>
        <translation>Checking the Internet connection</translation>
    </message>
    <message>
        <source>Сервер сообщений об ошибках недоступен: %1</source>
        <translation>The error report server is unreachable: %1</translation>
    </message>
    <message>
        <source>Соединение</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Соединение с интернет отсутствует</source>
        <translation>No Internet connection</translation>
    </message>
    <message>
        <source>Соединение с интернет присутствует</source>
        <translation>The Internet connection is there</translation>
    </message>
    <message>
        <source>Сообщение слишком длинное для отправки. Сократите его.</source>
        <translation>The report is too long to send. Please shorten it.</translation>
    </message>
</context>
<context>
    <name>urbis::mapedit::TColorField</name>
    <message>
        <source>Цвет</source>
        <translation>Colour</translation>
    </message>
</context>
<context>
    <name>urbis::mapedit::TEditorWindow</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: объектов %2</source>
        <translation>%1: %2 objects</translation>
    </message>
    <message>
        <source>Вернуть</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Выбор</source>
        <translation>Pick</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Группировка</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Группы вкладываются не глубже %1 уровней</source>
        <translation>Groups nest at most %1 levels deep</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Изменение</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Измерение</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Инструменты</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>История правок</source>
        <translation>Edit history</translation>
    </message>
    <message>
        <source>Карта изменена. Сохранить изменения?</source>
        <translation>The map has changed. Save the changes?</translation>
    </message>
    <message>
        <source>Карта сохранена</source>
        <translation>Map saved</translation>
    </message>
    <message>
        <source>Кривая Безье</source>
        <translation>Bézier line</translation>
    </message>
    <message>
        <source>Крупнее</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Лупа</source>
        <translation>Lens</translation>
    </message>
    <message>
        <source>Мельче</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Многоугольник</source>
        <translation>Polygon</translation>
    </message>
    <message>
        <source>На задний план</source>
        <translation>To back</translation>
    </message>
    <message>
        <source>На передний план</source>
        <translation>To front</translation>
    </message>
    <message>
        <source>Недопустимое значение</source>
        <translation>Invalid value</translation>
    </message>
    <message>
        <source>Новый объект</source>
        <translation>New object</translation>
    </message>
    <message>
        <source>Обзор...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Объект закреплён: сначала снимите закрепление</source>
        <translation>The object is locked: unlock it first</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>По X (единицы карты):</source>
        <translation>Along X (map units):</translation>
    </message>
    <message>
        <source>По Y (единицы карты):</source>
        <translation>Along Y (map units):</translation>
    </message>
    <message>
        <source>Повернуть объект</source>
        <translation>Rotate object</translation>
    </message>
    <message>
        <source>Повернуть объект...</source>
        <translation>Rotate object...</translation>
    </message>
    <message>
        <source>Подложка</source>
        <translation>Underlay</translation>
    </message>
    <message>
        <source>Подложка...</source>
        <translation>Underlay...</translation>
    </message>
    <message>
        <source>Поток карты (*.stream *.map)</source>
        <translation>Map stream (*.stream *.map)</translation>
    </message>
    <message>
        <source>Правка</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Прямоугольник</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>Разгруппировка</source>
        <translation>Ungroup</translation>
    </message>
    <message>
        <source>Редактор карты — %1%2</source>
        <translation>Map editor — %1%2</translation>
    </message>
    <message>
        <source>Рисунки (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)</source>
        <translation>Pictures (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)</translation>
    </message>
    <message>
        <source>Рисунок</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Рисунок подложки</source>
        <translation>Underlay picture</translation>
    </message>
    <message>
        <source>Свойства объекта</source>
        <translation>Object properties</translation>
    </message>
    <message>
        <source>Сдвиг карты</source>
        <translation>Drag map</translation>
    </message>
    <message>
        <source>Сдвинуть объект</source>
        <translation>Move object</translation>
    </message>
    <message>
        <source>Сдвинуть объект...</source>
        <translation>Move object...</translation>
    </message>
    <message>
        <source>Сжатая карта (*.blob)</source>
        <translation>Compressed map (*.blob)</translation>
    </message>
    <message>
        <source>Сначала выберите объект</source>
        <translation>Select an object first</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Углы подложки не образуют прямоугольник</source>
        <translation>The underlay corners do not make a rectangle</translation>
    </message>
    <message>
        <source>Угол (градусы):</source>
        <translation>Angle (degrees):</translation>
    </message>
    <message>
        <source>Удаление</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Файл рисунка:</source>
        <translation>Picture file:</translation>
    </message>
    <message>
        <source>Фигура Безье</source>
        <translation>Bézier shape</translation>
    </message>
    <message>
        <source>Эллипс</source>
        <translation>Ellipse</translation>
    </message>
</context>
<context>
    <name>urbis::mapedit::TMapDocument</name>
    <message>
        <source>В записи проекта %1 нет карты</source>
        <translation>The project record of %1 holds no map</translation>
    </message>
    <message>
        <source>В папке %1 нет папки BASE</source>
        <translation>The folder %1 has no BASE folder</translation>
    </message>
    <message>
        <source>В папке %1 нет файла data.dat</source>
        <translation>The folder %1 has no data.dat file</translation>
    </message>
    <message>
        <source>Карта %1 не прочитана: %2</source>
        <translation>The map %1 could not be read: %2</translation>
    </message>
    <message>
        <source>Карта не записана в %1: %2</source>
        <translation>The map was not written to %1: %2</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1</source>
        <translation>Could not write the file %1</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1: %2</source>
        <translation>Could not write the file %1: %2</translation>
    </message>
    <message>
        <source>Не удалось начать запись в %1: %2</source>
        <translation>Could not start writing to %1: %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл %1</source>
        <translation>Could not read the file %1</translation>
    </message>
    <message>
        <source>Не удалось создать файл %1: %2</source>
        <translation>Could not create the file %1: %2</translation>
    </message>
    <message>
        <source>Файл %1 открыт только для чтения</source>
        <translation>The file %1 is read-only</translation>
    </message>
    <message>
        <source>нет записи проекта</source>
        <translation>no project record</translation>
    </message>
</context>
<context>
    <name>urbis::mapedit::TPropertyPanel</name>
    <message>
        <source>%1 (закреплён)</source>
        <translation>%1 (locked)</translation>
    </message>
    <message>
        <source>Вертикальная</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Вид %1</source>
        <translation>Kind %1</translation>
    </message>
    <message>
        <source>Вид:</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>Внутри рамки</source>
        <translation>Inside frame</translation>
    </message>
    <message>
        <source>Горизонтальная</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Группа</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Диагональ вверх</source>
        <translation>Diagonal up</translation>
    </message>
    <message>
        <source>Диагональ вниз</source>
        <translation>Diagonal down</translation>
    </message>
    <message>
        <source>Дом:</source>
        <translation>House:</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Категория:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>Клетка</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>Косая клетка</source>
        <translation>Diagonal cross</translation>
    </message>
    <message>
        <source>Кривая Безье</source>
        <translation>Bézier line</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Многоугольник</source>
        <translation>Polygon</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Пунктир</source>
        <translation>Dot</translation>
    </message>
    <message>
        <source>Рисунок</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Слой:</source>
        <translation>Layer:</translation>
    </message>
    <message>
        <source>Сплошная</source>
        <translation>Solid</translation>
    </message>
    <message>
        <source>Стиль заливки:</source>
        <translation>Fill style:</translation>
    </message>
    <message>
        <source>Стиль линии:</source>
        <translation>Line style:</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Текст:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Толщина линии:</source>
        <translation>Line width:</translation>
    </message>
    <message>
        <source>Точка</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>Улица:</source>
        <translation>Street:</translation>
    </message>
    <message>
        <source>Фигура Безье</source>
        <translation>Bézier shape</translation>
    </message>
    <message>
        <source>Цвет заливки:</source>
        <translation>Fill colour:</translation>
    </message>
    <message>
        <source>Цвет линии:</source>
        <translation>Line colour:</translation>
    </message>
    <message>
        <source>Штрих</source>
        <translation>Dash</translation>
    </message>
    <message>
        <source>Штрих-пунктир</source>
        <translation>Dash dot</translation>
    </message>
    <message>
        <source>Штрих-пунктир-пунктир</source>
        <translation>Dash dot dot</translation>
    </message>
    <message>
        <source>Эллипс</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>нет выбранного объекта</source>
        <translation>no object selected</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TBanners</name>
    <message>
        <source>Убрать</source>
        <translation>Hide</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TFormConfig</name>
    <message>
        <source> сек.</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Быстро</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>Включить 3D вид</source>
        <translation>Turn on the 3D view</translation>
    </message>
    <message>
        <source>Включить сглаживание</source>
        <translation>Turn on smoothing</translation>
    </message>
    <message>
        <source>Детализация</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Масштаб поиска</source>
        <translation>Search scale</translation>
    </message>
    <message>
        <source>Масштаб показа 3D</source>
        <translation>3D view scale</translation>
    </message>
    <message>
        <source>Масштаб показа адреса</source>
        <translation>Address display scale</translation>
    </message>
    <message>
        <source>Медленно</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>Настройки программы</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки: </source>
        <translation>Could not save the settings: </translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки: данные города не открыты.</source>
        <translation>Could not save the settings: the city&apos;s data is not open.</translation>
    </message>
    <message>
        <source>Норма</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Оформление</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Перелет между объектами</source>
        <translation>Fly between objects</translation>
    </message>
    <message>
        <source>Показывать советы при запуске</source>
        <translation>Show tips at start</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Советы</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>Угол 3D проекции</source>
        <translation>3D projection angle</translation>
    </message>
    <message>
        <source>Цвет поиска</source>
        <translation>Search colour</translation>
    </message>
    <message>
        <source>Цвет фона выделенного объекта</source>
        <translation>Selected object background colour</translation>
    </message>
    <message>
        <source>Цвет фона схемы</source>
        <translation>Map background colour</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TFormExit</name>
    <message>
        <source>До свидания!
Esc — закрыть сразу</source>
        <translation>Goodbye!
Esc — close at once</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Урбис</source>
        <translation>Urbis</translation>
    </message>
    <message>
        <source>Урбис Талвера</source>
        <translation>Urbis Talvera</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TMainWindow</name>
    <message>
        <source>&amp;Вид</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Как в системе</source>
        <translation>&amp;As in the system</translation>
    </message>
    <message>
        <source>&amp;Миникарта</source>
        <translation>&amp;Mini-map</translation>
    </message>
    <message>
        <source>&amp;Наилучшее качество</source>
        <translation>&amp;Best quality</translation>
    </message>
    <message>
        <source>&amp;Найти…</source>
        <translation>&amp;Find…</translation>
    </message>
    <message>
        <source>&amp;Настройка программы…</source>
        <translation>&amp;Program settings…</translation>
    </message>
    <message>
        <source>&amp;Настройки</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;О программе…</source>
        <translation>&amp;About…</translation>
    </message>
    <message>
        <source>&amp;Обычное качество</source>
        <translation>&amp;Normal quality</translation>
    </message>
    <message>
        <source>&amp;Печать…</source>
        <translation>&amp;Print…</translation>
    </message>
    <message>
        <source>&amp;Помощь</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Справка</source>
        <translation>&amp;Help contents</translation>
    </message>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Библиотеки&lt;/b&gt;&lt;br&gt;Qt %1 — GNU LGPL 3.&lt;br&gt;SQLite — общественное достояние.&lt;br&gt;Anti-Grain Geometry — лицензия BSD (3 пункта).&lt;br&gt;libosmium и protozero — Boost Software License 1.0 и BSD (2 пункта).&lt;br&gt;zlib — лицензия zlib; libdeflate и Expat — лицензия MIT.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Libraries&lt;/b&gt;&lt;br&gt;Qt %1 — GNU LGPL 3.&lt;br&gt;SQLite — public domain.&lt;br&gt;Anti-Grain Geometry — BSD licence (3 clauses).&lt;br&gt;libosmium and protozero — Boost Software License 1.0 and BSD (2 clauses).&lt;br&gt;zlib — zlib licence; libdeflate and Expat — MIT licence.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Данные&lt;/b&gt;&lt;br&gt;Карта: © участники OpenStreetMap, лицензия Open Database License (ODbL) 1.0.&lt;br&gt;Названия категорий: схема тегов OpenStreetMap (id-tagging-schema), лицензия ISC.&lt;br&gt;Значки: Maki (Mapbox), CC0 1.0 — общественное достояние.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Data&lt;/b&gt;&lt;br&gt;Map: © OpenStreetMap contributors, Open Database License (ODbL) 1.0.&lt;br&gt;Category names: the OpenStreetMap tagging schema (id-tagging-schema), ISC licence.&lt;br&gt;Icons: Maki (Mapbox), CC0 1.0 — public domain.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Урбис&lt;/b&gt; %1 — карта и справочник города.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Urbis&lt;/b&gt; %1 — the city&apos;s map and directory.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Данные карты: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;Map data: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Адрес:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Блокнот</source>
        <translation>Notebook</translation>
    </message>
    <message>
        <source>В данных города нет справки об обновлении (BASE/howupdate.chm).</source>
        <translation>The city&apos;s data has no help on updating (BASE/howupdate.chm).</translation>
    </message>
    <message>
        <source>В&amp;ыход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Выбрать объект</source>
        <translation>Pick an object</translation>
    </message>
    <message>
        <source>Данные города не открыты: справки нет.</source>
        <translation>The city data are not open: there is no help.</translation>
    </message>
    <message>
        <source>Закладки</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>Заметки</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Избранное</source>
        <translation>Favourites</translation>
    </message>
    <message>
        <source>Измерить расстояние</source>
        <translation>Measure a distance</translation>
    </message>
    <message>
        <source>Индекс:</source>
        <translation>Postcode:</translation>
    </message>
    <message>
        <source>Копировать &amp;адрес</source>
        <translation>Copy &amp;address</translation>
    </message>
    <message>
        <source>Копировать карту как &amp;рисунок</source>
        <translation>Copy the map as a &amp;picture</translation>
    </message>
    <message>
        <source>Копировать ссылку &amp;geo:</source>
        <translation>Copy &amp;geo: link</translation>
    </message>
    <message>
        <source>Миникарта</source>
        <translation>Mini-map</translation>
    </message>
    <message>
        <source>Название:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Не удалось сохранить выбор языка.</source>
        <translation>Could not save the language choice.</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройку сглаживания.</source>
        <translation>Could not save the smoothing setting.</translation>
    </message>
    <message>
        <source>Недвижимость</source>
        <translation>Real estate</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Обновление</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>П&amp;ечать фрагмента карты</source>
        <translation>P&amp;rint a part of the map</translation>
    </message>
    <message>
        <source>Переместить карту</source>
        <translation>Move the map</translation>
    </message>
    <message>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Показать &amp;логотипы на карте</source>
        <translation>Show &amp;logos on the map</translation>
    </message>
    <message>
        <source>Показать за&amp;метки на карте</source>
        <translation>Show &amp;notes on the map</translation>
    </message>
    <message>
        <source>Поставить &amp;заметку</source>
        <translation>Put a &amp;note</translation>
    </message>
    <message>
        <source>Приносим извинения! Адрес отсутствует на схеме.</source>
        <translation>Sorry! The address is not on the map.</translation>
    </message>
    <message>
        <source>Разместить карту по центру</source>
        <translation>Centre the map</translation>
    </message>
    <message>
        <source>Рубрикатор</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>Скрыть &amp;логотипы на карте</source>
        <translation>Hide &amp;logos on the map</translation>
    </message>
    <message>
        <source>Скрыть за&amp;метки на карте</source>
        <translation>Hide &amp;notes on the map</translation>
    </message>
    <message>
        <source>Снять &amp;выделение</source>
        <translation>Clear the &amp;selection</translation>
    </message>
    <message>
        <source>Со&amp;веты</source>
        <translation>&amp;Tips</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Статья: </source>
        <translation>Article: </translation>
    </message>
    <message>
        <source>Транспорт</source>
        <translation>Transport</translation>
    </message>
    <message>
        <source>У этого агентства нет статьи.</source>
        <translation>This agency has no article.</translation>
    </message>
    <message>
        <source>Убрать &amp;подсветку фирм</source>
        <translation>Remove the firms&apos; &amp;highlight</translation>
    </message>
    <message>
        <source>Увеличить</source>
        <translation>Enlarge</translation>
    </message>
    <message>
        <source>Увеличить/уменьшить карту</source>
        <translation>Zoom the map in/out</translation>
    </message>
    <message>
        <source>Урбис</source>
        <translation>Urbis</translation>
    </message>
    <message>
        <source>Этажей:</source>
        <translation>Floors:</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TSplash</name>
    <message>
        <source>Войти</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>Подождите…</source>
        <translation>Please wait…</translation>
    </message>
    <message>
        <source>Урбис</source>
        <translation>Urbis</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TStartSequence</name>
    <message>
        <source>Базы данных не открыты: %1</source>
        <translation>The databases are not open: %1</translation>
    </message>
    <message>
        <source>В базе нет карты города: справочник работает, карта пуста.</source>
        <translation>The database has no city map: the directory works, the map is empty.</translation>
    </message>
    <message>
        <source>Карта города не загружена: данные карты повреждены.
%1</source>
        <translation>The city map was not loaded: the map data are damaged.
%1</translation>
    </message>
    <message>
        <source>Карта города не загружена: карта слишком велика для этой машины: нужно %1 МБ</source>
        <translation>The city map is not loaded: the map is too large for this machine: it needs %1 MB</translation>
    </message>
    <message>
        <source>Карта загружена не полностью: пропущено объектов — %1</source>
        <translation>The map was loaded in part: objects left out — %1</translation>
    </message>
    <message>
        <source>Не найдена папка с данными города (BASE). Установите город рядом с программой или в %1.</source>
        <translation>The city data folder (BASE) was not found. Install the city beside the program or in %1.</translation>
    </message>
    <message>
        <source>Нет библиотеки значков %1</source>
        <translation>No icon library %1</translation>
    </message>
    <message>
        <source>Урбис %1</source>
        <translation>Urbis %1</translation>
    </message>
    <message>
        <source>Урбис %1 (%2)</source>
        <translation>Urbis %1 (%2)</translation>
    </message>
</context>
<context>
    <name>urbis::shell::TfrmClues</name>
    <message>
        <source>1. ОБНОВЛЕНИЯ Урбис </source>
        <translation>1. Urbis UPDATES </translation>
    </message>
    <message>
        <source>10. Чтобы посмотреть весь город:</source>
        <translation>10. To see the whole city:</translation>
    </message>
    <message>
        <source>11. Чтобы увеличить часть карты:</source>
        <translation>11. To zoom into a part of the map:</translation>
    </message>
    <message>
        <source>12. Объёмный вид и сглаживание:</source>
        <translation>12. 3D view and smoothing:</translation>
    </message>
    <message>
        <source>13. Чтобы поставить заметку:</source>
        <translation>13. To put a note:</translation>
    </message>
    <message>
        <source>14. Чтобы скрыть логотипы на карте:</source>
        <translation>14. To hide the logos on the map:</translation>
    </message>
    <message>
        <source>15. Настройки:</source>
        <translation>15. Settings:</translation>
    </message>
    <message>
        <source>2.   Чтобы найти организации по сфере деятельности:</source>
        <translation>2.   To find organisations by their field of activity:</translation>
    </message>
    <message>
        <source>3. Чтобы найти организацию по названию, адресу:</source>
        <translation>3. To find an organisation by name or address:</translation>
    </message>
    <message>
        <source>4. Чтобы посмотреть маршруты транспортных средств:</source>
        <translation>4. To see the transport routes:</translation>
    </message>
    <message>
        <source>5. Блокнот</source>
        <translation>5. Notebook</translation>
    </message>
    <message>
        <source>6. Недвижимость </source>
        <translation>6. Real estate </translation>
    </message>
    <message>
        <source>7. Для того чтобы получить информацию об объекте:</source>
        <translation>7. To get information about an object:</translation>
    </message>
    <message>
        <source>8. Чтобы просмотреть информацию об организации:</source>
        <translation>8. To see information about an organisation:</translation>
    </message>
    <message>
        <source>9. Чтобы измерить расстояние на карте:</source>
        <translation>9. To measure a distance on the map:</translation>
    </message>
    <message>
        <source>В разделе «Недвижимость» собраны текущие предложения о продаже и аренде: выберите условия поиска, и найденные объекты будут отмечены на карте.</source>
        <translation>The “Real estate” section holds the current offers for sale and rent: choose what to search for, and the offers found are marked on the map.</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Избранное: щёлкните правой кнопкой по открытой карточке организации. Заметки: щёлкните правой кнопкой по карте. Закладки: «+» добавляет вид карты, «-» удаляет выбранную.</source>
        <translation>Favourites: right-click an open firm card. Notes: right-click the map. Bookmarks: «+» adds the map view, «-» removes the chosen one.</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройку показа советов.</source>
        <translation>Could not save the tips-at-start setting.</translation>
    </message>
    <message>
        <source>Показывать при запуске</source>
        <translation>Show at start</translation>
    </message>
    <message>
        <source>Предыдущий совет</source>
        <translation>Previous tip</translation>
    </message>
    <message>
        <source>Следующий совет</source>
        <translation>Next tip</translation>
    </message>
    <message>
        <source>Справочная система Урбис</source>
        <translation>Urbis help</translation>
    </message>
    <message>
        <source>Справочник выходит новыми выпусками: установите новый выпуск программы или замените папку города. Ваши заметки, закладки и избранное хранятся отдельно и останутся на месте.</source>
        <translation>The directory comes out in new releases: install the program&apos;s new release or replace the city folder. Your notes, bookmarks and favourites are kept apart and stay as they are.</translation>
    </message>
    <message>
        <source>выделите объект, щёлкните правой кнопкой мыши, выберите «Поставить заметку» и введите текст. Все заметки можно найти в разделе «Блокнот», на вкладке заметок.</source>
        <translation>select an object, right-click, choose “Put a note” and type the text. All notes are found in the “Notebook” section, on the notes tab.</translation>
    </message>
    <message>
        <source>наведите на него указатель мыши и нажмите левую кнопку. Для здания откроется его карточка: адрес, этажность, организации и фотографии.</source>
        <translation>point at it with the mouse and press the left button. A building shows its card: address, floors, organisations and photos.</translation>
    </message>
    <message>
        <source>наведите указатель на название организации в списке или на любой из её значков на карте и нажмите левую кнопку мыши.</source>
        <translation>point at the organisation’s name in the list or at any of its icons on the map and press the left mouse button.</translation>
    </message>
    <message>
        <source>нажмите кнопку с линейкой, щелчком левой кнопки задайте начало и ведите указатель по карте — расстояние показывается на ходу. Помните: карта не предназначена для точных геодезических измерений.</source>
        <translation>press the ruler button, click the left button where to start and move the pointer over the map — the distance is shown as you go. Remember: the map is not meant for exact surveying.</translation>
    </message>
    <message>
        <source>нажмите на панели инструментов кнопку «Разместить карту по центру».</source>
        <translation>press the “Centre the map” button on the toolbar.</translation>
    </message>
    <message>
        <source>нажмите на панели инструментов кнопку «Увеличить/уменьшить карту»: левая кнопка мыши увеличивает, правая уменьшает. Колесо мыши и PgUp/PgDn делают то же.</source>
        <translation>press the toolbar button «Zoom the map in/out»: the left mouse button zooms in, the right one zooms out. The mouse wheel and PgUp/PgDn do the same.</translation>
    </message>
    <message>
        <source>объёмный вид показывает здания с их высотой на крупных масштабах, сглаживание делает линии и надписи карты ровнее. На медленных компьютерах сглаживание лучше отключить в настройках.</source>
        <translation>the 3D view shows buildings with their height at large scales; smoothing makes the map’s lines and labels even. On slow computers turn smoothing off in the settings.</translation>
    </message>
    <message>
        <source>откройте раздел «Поиск» на правой панели (или нажмите Ctrl+F) и наберите слова названия — список следует за набором. Улица и дом, телефон и e-mail — под кнопкой «Адрес…»; затем «Найти».</source>
        <translation>open the «Search» section on the right panel (or press Ctrl+F) and type words of the name — the list follows the typing. Street and house, phone and e-mail are under the «Address…» button; then «Find».</translation>
    </message>
    <message>
        <source>откройте раздел «Транспорт» на верхней правой панели. Там можно выбрать маршрут и показать его на карте или найти проезд между двумя остановками с пересадкой.</source>
        <translation>open the “Transport” section on the top right panel. There you can choose a route and show it on the map, or find a trip between two stops with a transfer.</translation>
    </message>
    <message>
        <source>перейдите в рубрикатор и наберите название рубрики, например «кафе», «банки» или «автосалоны». Рубрики с подходящими словами останутся в дереве; выберите нужную, и список покажет её организации.</source>
        <translation>go to the categories and type a category’s name, for example “cafe”, “banks” or “car dealers”. The categories with matching words stay in the tree; choose one, and the list shows its organisations.</translation>
    </message>
    <message>
        <source>цвета, масштабы, объёмный вид и показ этих советов при запуске меняются в окне настроек: кнопка «Настройки» на верхней панели инструментов.</source>
        <translation>colours, scales, the 3D view and showing these tips at start are changed in the settings window: the “Settings” button on the top toolbar.</translation>
    </message>
    <message>
        <source>щёлкните правой кнопкой мыши по карте и выберите «Скрыть логотипы на карте».</source>
        <translation>right-click the map and choose “Hide logos on the map”.</translation>
    </message>
</context>
</TS>
