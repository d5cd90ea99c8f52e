/*
 * Writes a complete demo out-patient hospital into new server databases, as one transaction of the
 * store. DemoWriter::run() checks the options and refuses a store that already holds rows. It then
 * calls its steps in a fixed order: settings and master files, stock, holidays, users, a register
 * of patients, an optional bulk history, a few earlier visits, today's visits in every state, the
 * states and results built on those visits, and the number counters. Every random draw comes from
 * one generator seeded from the options, so the same seed and clock give the same rows.
 */
#include "server/DemoData.h"

#include "db/Log.h"

#include "server/PasswordCipher.h"
#include "db/FileAccess.h"
#include "server/Clock.h"
#include "server/EmbeddedServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace server {

namespace {

// ---------------------------------------------------------------------------------------------
// Master data of the demo hospital.

struct Department {
    // Two-letter code written as the RevenueID of tbCoRevenueCode; exams, stock items and package
    // lines point back to it.
    const char *id;
    const char *name;
    const char *location;   // stock location, or nullptr
    // withItems becomes WithItems "Y" or "N". searchInventory sets SearchInventory and makes the
    // code its own StockCardRevenueID, and package sets Ispackage.
    bool withItems;
    bool searchInventory;
    bool package;
};

// Each entry becomes one revenue-code row in masterFiles(). Every entry but MD also gets one
// discount-rate row per discount type.
const Department kDepartments[] = {
    {"LB", "LABORATORY", nullptr, true, false, false},
    {"XR", "X-RAY", nullptr, true, false, false},
    {"US", "ULTRASOUND", nullptr, true, false, false},
    {"CT", "CT SCAN", nullptr, true, false, false},
    {"HS", "HEART STATION", nullptr, true, false, false},
    {"PA", "PULMONARY", nullptr, true, false, false},
    {"PT", "PHYSICAL THERAPY", nullptr, true, false, false},
    {"NU", "NUCLEAR MEDICINE", nullptr, true, false, false},
    {"WC", "WOMEN'S CENTRE", nullptr, true, false, false},
    {"AU", "AUDIOMETRY", nullptr, true, false, false},
    {"NE", "NEUROLOGY", nullptr, true, false, false},
    {"LR", "LABOR ROOM", nullptr, true, false, false},
    {"EY", "ENDOSCOPY", nullptr, true, false, false},
    {"MI", "MRI", nullptr, true, false, false},
    {"MM", "MAMMOGRAPHY", nullptr, true, false, false},
    {"ER", "EMERGENCY ROOM", nullptr, false, false, false},
    {"PH", "PHARMACY", "20", true, true, false},
    {"CS", "CENTRAL SUPPLY", "21", true, true, false},
    {"MD", "DOCTOR'S FEE", nullptr, true, false, false},
    {"PK", "OPD PACKAGES", nullptr, true, false, true},
    {"MS", "MISCELLANEOUS", nullptr, false, false, false},
};

struct DiscountType {
    const char *id;
    const char *name;
    // The discount percent, written unchanged for every department except MD.
    int rate;
};

const DiscountType kDiscounts[] = {
    {"SC", "SENIOR CITIZEN DISCOUNT", 20},
    {"PWD", "PERSON WITH DISABILITY DISCOUNT", 20},
    {"EMP", "EMPLOYEE DISCOUNT", 10},
};

struct Exam {
    const char *department;
    const char *id;
    const char *name;
    int rate;          // rate class A; the other classes follow from it
    bool common;       // on the clinical window's pick list
    // Section and specimen are set only for laboratory exams; for the others they stay null, and
    // text() turns them into empty strings.
    const char *labSection;
    const char *specimen;
};

// Each exam gets a price-list row with ten rates derived from its class A rate. The laboratory
// exams also get an exam row and a specimen row. Every exam outside MD may be drawn as a request
// of the bulk history.
const Exam kExams[] = {
    {"LB", "CBC", "COMPLETE BLOOD COUNT", 250, true, "H", "BLD"},
    {"LB", "PLT", "PLATELET COUNT", 180, true, "H", "BLD"},
    {"LB", "BT", "BLOOD TYPING", 150, true, "H", "BLD"},
    {"LB", "PROTIME", "PROTHROMBIN TIME", 450, false, "H", "PLS"},
    {"LB", "FBS", "FASTING BLOOD SUGAR", 150, true, "2", "SER"},
    {"LB", "CREA", "CREATININE", 180, true, "2", "SER"},
    {"LB", "BUN", "BLOOD UREA NITROGEN", 180, true, "2", "SER"},
    {"LB", "LIPID", "LIPID PROFILE", 900, true, "2", "SER"},
    {"LB", "SGPT", "SGPT / ALT", 220, true, "2", "SER"},
    {"LB", "HBA1C", "GLYCOSYLATED HEMOGLOBIN", 850, false, "2", "BLD"},
    {"LB", "UA", "URINALYSIS", 120, true, "C", "URN"},
    {"LB", "FA", "FECALYSIS", 100, true, "C", "STL"},
    {"LB", "HBSAG", "HEPATITIS B SURFACE ANTIGEN", 350, false, "S", "SER"},
    {"LB", "DENGUE", "DENGUE NS1 ANTIGEN", 1200, true, "S", "SER"},
    {"XR", "CXRPA", "CHEST PA", 350, true, nullptr, nullptr},
    {"XR", "CXRAPL", "CHEST AP-LATERAL", 550, true, nullptr, nullptr},
    {"XR", "SKULL", "SKULL AP-LATERAL", 600, false, nullptr, nullptr},
    {"XR", "LSPINE", "LUMBOSACRAL SPINE AP-LATERAL", 750, true, nullptr, nullptr},
    {"XR", "KNEE", "KNEE AP-LATERAL", 500, false, nullptr, nullptr},
    {"US", "WAB", "WHOLE ABDOMEN ULTRASOUND", 1800, true, nullptr, nullptr},
    {"US", "KUB", "KIDNEYS, URETERS AND BLADDER", 1200, true, nullptr, nullptr},
    {"US", "PELVIC", "PELVIC ULTRASOUND", 1100, true, nullptr, nullptr},
    {"US", "TVS", "TRANSVAGINAL ULTRASOUND", 1300, false, nullptr, nullptr},
    {"US", "BREAST", "BREAST ULTRASOUND", 1500, false, nullptr, nullptr},
    {"CT", "CTHEAD", "CT SCAN HEAD PLAIN", 4500, false, nullptr, nullptr},
    {"CT", "CTCHEST", "CT SCAN CHEST", 6500, false, nullptr, nullptr},
    {"CT", "CTABD", "CT SCAN WHOLE ABDOMEN", 9500, false, nullptr, nullptr},
    {"HS", "ECG", "ELECTROCARDIOGRAM", 400, false, nullptr, nullptr},
    {"HS", "2DECHO", "2D ECHOCARDIOGRAPHY", 3500, false, nullptr, nullptr},
    {"HS", "STRESS", "TREADMILL STRESS TEST", 3000, false, nullptr, nullptr},
    {"PA", "SPIRO", "SPIROMETRY", 1200, false, nullptr, nullptr},
    {"PA", "NEBU", "NEBULIZATION", 250, false, nullptr, nullptr},
    {"PT", "PTEVAL", "PHYSICAL THERAPY EVALUATION", 600, false, nullptr, nullptr},
    {"PT", "TENS", "TENS THERAPY", 450, false, nullptr, nullptr},
    {"NU", "THYSCAN", "THYROID SCAN", 4000, false, nullptr, nullptr},
    {"NU", "BONESCAN", "WHOLE BODY BONE SCAN", 9000, false, nullptr, nullptr},
    {"WC", "PAPS", "PAP SMEAR", 500, false, nullptr, nullptr},
    {"WC", "PRENATAL", "PRENATAL CHECK-UP", 400, false, nullptr, nullptr},
    {"AU", "PTA", "PURE TONE AUDIOMETRY", 900, false, nullptr, nullptr},
    {"AU", "TYMPANO", "TYMPANOMETRY", 700, false, nullptr, nullptr},
    {"NE", "EEG", "ELECTROENCEPHALOGRAM", 2500, false, nullptr, nullptr},
    {"NE", "EMG", "ELECTROMYOGRAPHY", 3500, false, nullptr, nullptr},
    {"LR", "NSD", "NORMAL SPONTANEOUS DELIVERY", 15000, false, nullptr, nullptr},
    {"LR", "DR", "DELIVERY ROOM FEE", 3000, false, nullptr, nullptr},
    {"EY", "EGD", "UPPER GI ENDOSCOPY", 7500, false, nullptr, nullptr},
    {"EY", "COLONO", "COLONOSCOPY", 12000, false, nullptr, nullptr},
    {"MI", "MRIBRAIN", "MRI BRAIN PLAIN", 12000, false, nullptr, nullptr},
    {"MM", "MAMMO", "BILATERAL MAMMOGRAPHY", 2500, false, nullptr, nullptr},
    {"MD", "PF", "PROFESSIONAL FEE", 500, false, nullptr, nullptr},
    {"PK", "EXEC01", "EXECUTIVE CHECK-UP PACKAGE", 3500, false, nullptr, nullptr},
    {"PK", "PREEMP", "PRE-EMPLOYMENT PACKAGE", 1200, false, nullptr, nullptr},
};

// Rate class multipliers in percent: A, B, C, D, E, F (Veldana), G, H (HMO), I, SA.
const int kRateClassPercent[] = {100, 110, 120, 130, 140, 90, 80, 125, 115, 120};

struct Specimen {
    const char *id;
    const char *name;
};
// Specimen codes referred to by the laboratory exams and by the package lines.
const Specimen kSpecimens[] = {
    {"BLD", "WHOLE BLOOD"}, {"SER", "SERUM"}, {"PLS", "PLASMA"}, {"URN", "URINE"}, {"STL", "STOOL"},
};

struct Doctor {
    const char *id;
    const char *last;
    const char *first;
    const char *middle;
    const char *clinic;
    const char *specialization;
};
// A doctor's position in this array is what kServiceDoctor holds. Its id is written as DoctorID on
// visits, charges and requests.
const Doctor kDoctors[] = {
    {"D001", "VILLANUEVA", "RAFAEL", "SANTOS", "ROOM 201, MEDICAL ARTS BUILDING", "INTERNAL MEDICINE"},
    {"D002", "DELA CRUZ", "ISABEL", "REYES", "ROOM 203, MEDICAL ARTS BUILDING", "PEDIATRICS"},
    {"D003", "MAGBANUA", "ERNESTO", "LIM", "ROOM 305, MEDICAL ARTS BUILDING", "OBSTETRICS AND GYNECOLOGY"},
    {"D004", "SALAZAR", "CORAZON", "TAN", "ROOM 207, MEDICAL ARTS BUILDING", "GENERAL SURGERY"},
    {"D005", "ESTRADA", "MIGUEL", "BAUTISTA", "ROOM 310, MEDICAL ARTS BUILDING", "ORTHOPEDICS"},
    {"D006", "PEÑAFLOR", "LOURDES", "GO", "ROOM 212, MEDICAL ARTS BUILDING", "OTORHINOLARYNGOLOGY"},
    {"D007", "AGUSTIN", "FERNANDO", "CHUA", "ROOM 214, MEDICAL ARTS BUILDING", "CARDIOLOGY"},
    {"D008", "NAVARRO", "CECILIA", "MORALES", "EMERGENCY ROOM", "EMERGENCY MEDICINE"},
};

struct Service {
    const char *id;
    const char *name;
};
// Visits pick a service by index. Today's walk-ins draw 0 to 8, emergency visits always take index
// 9, and the history draws 0 to 9. kServiceDoctor must therefore keep one entry per service, in
// the same order.
const Service kServices[] = {
    {"01", "GENERAL MEDICINE"}, {"14", "PEDIATRICS"},   {"09", "OB-GYNE"},   {"04", "SURGERY"},
    {"05", "ORTHOPEDICS"},      {"06", "ENT"},          {"07", "CARDIOLOGY"}, {"08", "DERMATOLOGY"},
    {"11", "OPHTHALMOLOGY"},    {"10", "EMERGENCY"},
};
// Services no demo visit is registered under, numbered as result entry's sex and age rule reads
// them: 13 newborn care, 16 obstetrics (9 is the general obstetric service above, 14 pediatrics).
const Service kRuleServices[] = {{"13", "NEWBORN"}, {"16", "HIGH-RISK OBSTETRICS"}};
// The doctor who usually sees each service's patients (by index of kServices).
const int kServiceDoctor[] = {0, 1, 2, 3, 4, 5, 6, 0, 0, 7};

struct Address {
    const char *town;
    const char *province;
    const char *zip;
};
// A patient's address field is an index into this array. Each entry also becomes one tbCoAddress
// row spelled "TOWN, PROVINCE".
const Address kAddresses[] = {
    {"SAN ROQUE", "RIZAL", "1870"},       {"MALANDAY", "METRO MANILA", "1470"},
    {"POBLACION", "LAGUNA", "4027"},      {"SAN PEDRO", "LAGUNA", "4023"},
    {"CALAMBA", "LAGUNA", "4027"},        {"DASMARIÑAS", "CAVITE", "4114"},
    {"IMUS", "CAVITE", "4103"},           {"ANTIPOLO", "RIZAL", "1870"},
    {"SANTA ROSA", "LAGUNA", "4026"},     {"TAYTAY", "RIZAL", "1920"},
};

struct StockItem {
    const char *id;
    const char *name;
    const char *generic;
    const char *unit;
    bool drug;
    double cost;
    double price;
    int onHand;
};
// Drugs (PH ids) are stocked at location 20 and supplies (CS ids) at 21. PH0010 and CS0006 start
// with nothing on hand.
const StockItem kStock[] = {
    {"PH0001", "BIOGESIC 500MG TAB", "PARACETAMOL", "TAB", true, 1.20, 3.50, 5000},
    {"PH0002", "AMOXIL 500MG CAP", "AMOXICILLIN", "CAP", true, 3.10, 8.75, 2400},
    {"PH0003", "MEFENAMIC ACID 500MG CAP", "MEFENAMIC ACID", "CAP", true, 1.50, 4.25, 3000},
    {"PH0004", "LOSARTAN 50MG TAB", "LOSARTAN POTASSIUM", "TAB", true, 4.00, 12.00, 1800},
    {"PH0005", "METFORMIN 500MG TAB", "METFORMIN HCL", "TAB", true, 1.80, 5.50, 2200},
    {"PH0006", "SALBUTAMOL NEBULE 2.5MG", "SALBUTAMOL", "NEB", true, 9.00, 22.00, 600},
    {"PH0007", "CEFUROXIME 500MG TAB", "CEFUROXIME", "TAB", true, 14.00, 38.00, 900},
    {"PH0008", "OMEPRAZOLE 20MG CAP", "OMEPRAZOLE", "CAP", true, 2.60, 9.00, 1500},
    {"PH0009", "D5LR 1L", "DEXTROSE 5% IN LACTATED RINGER'S", "BOT", true, 48.00, 120.00, 240},
    {"PH0010", "TETANUS TOXOID 0.5ML AMP", "TETANUS TOXOID", "AMP", true, 35.00, 95.00, 0},
    {"CS0001", "DISPOSABLE SYRINGE 3CC", nullptr, "PC", false, 2.50, 7.00, 3000},
    {"CS0002", "STERILE GAUZE 4X4", nullptr, "PC", false, 1.80, 5.00, 4000},
    {"CS0003", "IV CANNULA G22", nullptr, "PC", false, 18.00, 55.00, 700},
    {"CS0004", "EXAMINATION GLOVES", nullptr, "PAIR", false, 3.00, 9.00, 2500},
    {"CS0005", "ISOPROPYL ALCOHOL 70% 500ML", nullptr, "BOT", false, 45.00, 95.00, 150},
    {"CS0006", "MICROPORE TAPE 1 INCH", nullptr, "ROLL", false, 22.00, 60.00, 0},
};

struct Company {
    const char *account;
    const char *name;
    const char *rateClass;
    bool hmo;
    bool va;
    bool specialized;
};
// VisitPlan::company is an index into this array. A visit under a company carries the company's
// account number instead of the patient's own.
const Company kCompanies[] = {
    {"HMO001", "SUNRISE HEALTH PLAN", "H", true, false, false},
    {"HMO002", "BAYANIHAN CARE HMO", "SA", true, false, false},
    {"CO001", "RIVERSIDE MILLS CORPORATION", "C", false, false, true},
    {"VA001", "VETERANS MEDICAL ASSISTANCE", "D", false, true, false},
};

// The small register draws both the last and the middle name from this list. The history does too
// when fewSurnames is set.
const char *const kLastNames[] = {
    "SANTOS", "REYES", "CRUZ", "BAUTISTA", "OCAMPO", "GARCIA", "MENDOZA", "TORRES", "TOMAS",
    "ANDRADA", "CASTILLO", "FLORES", "VILLANUEVA", "RAMOS", "DE LEON", "AQUINO", "DELA PEÑA",
    "O'NEIL", "GONZALES", "MERCADO", "PASCUAL", "SORIANO", "DIZON", "LIWANAG", "MACARAEG",
};
// The history's surnames: the common ones first, then made-up ones from syllables, thousands
// in all, drawn with a long-tailed spread (the k-th name about k^-0.6 as often as the first, so
// that the commonest is about 1 % of patients and a three-letter prefix a small share), as in a
// real hospital's register. The small demo keeps its short list above.
const char *const kCommonSurnames[] = {
    "SANTOS", "REYES", "CRUZ", "BAUTISTA", "GARCIA", "MENDOZA", "DELA CRUZ", "GONZALES", "LOPEZ",
    "RAMOS", "AQUINO", "CASTILLO", "VILLANUEVA", "FLORES", "TORRES", "NAVARRO", "DOMINGO", "SALAZAR",
    "MERCADO", "PASCUAL", "SORIANO", "DIZON", "OCAMPO", "DE LEON", "FERNANDEZ", "HERNANDEZ", "PEREZ",
    "RIVERA", "MORALES", "CORPUZ", "GUTIERREZ", "ROXAS", "TOMAS", "ANDRADA", "LIWANAG", "MACARAEG",
    "DELA PEÑA", "O'NEIL", "AGUILAR", "ALVAREZ", "BERNARDO", "CABRERA", "DE GUZMAN", "ESPIRITU",
    "FRANCISCO", "GATCHALIAN", "IGNACIO", "JAVIER", "LACSON", "MAGBANUA", "NATIVIDAD", "PANGANIBAN",
    "QUIMPO", "SAMONTE", "TAN", "UMALI", "VALDEZ", "YAP", "ZAMORA", "MANALO",
};

// Built once on first use: the common surnames in their listed order, then invented three-syllable
// names until 5000 distinct names are held.
const QList<QByteArray> &historySurnames()
{
    static const QList<QByteArray> names = [] {
        const char *const first[] = {"BA", "CA", "DA", "GA", "LA", "MA", "NA", "PA", "SA", "TA", "VA", "BE",
                                     "DE", "ME", "RE", "SE", "BI", "DI", "LI", "MI", "PI", "SI", "TI", "BO",
                                     "CO", "DO", "LO", "MO", "NO", "PO", "RO", "SO", "TO", "BU", "CU", "DU",
                                     "LU", "MU", "NU", "PU"};
        const char *const middle[] = {"LA", "NA", "RI", "TU", "GO", "SA", "MI", "BAN", "CAN", "DON", "LAN", "MAN"};
        const char *const last[] = {"CO", "DO", "GA", "NO", "RA", "TE", "AN", "ES", "ON", "AL", "IT", "AY"};
        QList<QByteArray> list;
        QSet<QByteArray> seen;
        for (const char *n : kCommonSurnames) {
            list.append(n);
            seen.insert(n);
        }
        // Uses its own generator with a constant seed, so the list is the same whatever the demo's
        // seed, and building it takes no draws from the writer's generator.
        QRandomGenerator order(20240315);
        while (list.size() < 5000) {
            QByteArray n = QByteArray(first[order.bounded(int(std::size(first)))]) + middle[order.bounded(int(std::size(middle)))] +
                           last[order.bounded(int(std::size(last)))];
            // The set rejects an invented name already held, including one equal to a common
            // surname, so the list has no repeats.
            if (!seen.contains(n)) {
                seen.insert(n);
                list.append(n);
            }
        }
        return list;
    }();
    return names;
}

// Draws the index of a surname of `historySurnames()` with the long-tailed spread.
class SurnameDraw {
public:
    // Stores running totals of k^-0.6 for k = 1..count. For three names these are 1, 1.660 and
    // 2.177, so the first name has weight 1 and the third about 0.517.
    explicit SurnameDraw(int count)
    {
        cumulative_.reserve(count);
        double total = 0;
        for (int k = 1; k <= count; ++k) {
            total += std::pow(double(k), -0.6);
            cumulative_.append(total);
        }
    }
    int operator()(QRandomGenerator &rng) const
    {
        // x is uniform in [0, total), and upper_bound finds the first running total above x; its
        // position is the 0-based index. With the totals above, x = 1.2 gives index 1. Since x
        // stays below the last total, the index is at most count - 1.
        const double x = rng.generateDouble() * cumulative_.constLast();
        return int(std::upper_bound(cumulative_.cbegin(), cumulative_.cend(), x) - cumulative_.cbegin());
    }

private:
    QList<double> cumulative_;
};

const char *const kMaleNames[] = {"JUAN", "JOSE", "PEDRO", "MIGUEL", "RAMON", "ANTONIO", "CARLOS",
                                  "RICARDO", "EDUARDO", "ROBERTO", "DANILO", "NOEL"};
const char *const kFemaleNames[] = {"MARIA", "ANA", "ROSA", "CARMEN", "LUZ", "ELENA", "TERESA",
                                    "GLORIA", "LIGAYA", "JOCELYN", "CRISTINA", "MARICEL"};
const char *const kStreets[] = {"RIZAL STREET", "MABINI STREET", "BONIFACIO AVENUE", "LUNA STREET",
                                "QUEZON BOULEVARD", "DEL PILAR STREET", "BURGOS STREET"};

// Menu ids of the rights table and which a ward nurse holds.
const int kMenuIds[] = {1,  10, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
                        52, 55, 58, 59, 61, 62, 63, 66, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
                        80, 81, 82, 84, 85, 86, 87, 88, 89, 90, 92, 93, 94, 95};
// Every id here is also in kMenuIds. users() grants the nurse exactly these, and the administrator
// every id of kMenuIds.
const int kNurseMenus[] = {1, 16, 21, 22, 23, 52, 58, 62, 63, 66, 68, 70, 71, 72, 73,
                           74, 75, 76, 77, 79, 84, 85, 86, 88};

// ---------------------------------------------------------------------------------------------

[[noreturn]] void refuse(const QString &message)
{
    // Refusals made here are errors::Raised ServerErrors, unlike the errors::Internal ones thrown
    // when a history statement fails.
    throw ServerError(errors::Raised, message);
}

QString text(const char *s)
{
    // A null pointer gives a null QString, so optional fields, such as a non-laboratory exam's
    // section, come out as empty text.
    return s ? QString::fromUtf8(s) : QString();
}

QVariant textOrNull(const char *s)
{
    // Unlike text(), a null pointer gives an invalid QVariant rather than a string; the rows use
    // this for columns left without a value.
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

double rateOf(int base, int classIndex)
{
    // Rounds to whole units: the CBC's 250 is 275 at class B (110 %) and 225 at class F (90 %).
    return std::round(base * kRateClassPercent[classIndex] / 100.0);
}

QString opdNumber(qint64 n)
{
    // Eight zero-padded digits and a "B": 5 gives "00000005B". The history writes the same shape
    // through paddedNumber("", n, "B"), so numbers from both paths line up.
    return QStringLiteral("%1B").arg(n, 8, 10, QLatin1Char('0'));
}

QString hospitalNumber(qint64 n)
{
    return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
}

QString ageText(const QDate &birth, const QDate &on)
{
    // Counts whole years, one less while the birthday in the given year is still ahead. A birth
    // date after the given day would give a negative count, which is shown as 0.
    int years = on.year() - birth.year();
    if (on.month() < birth.month() || (on.month() == birth.month() && on.day() < birth.day()))
        --years;
    return QString::number(std::max(years, 0));
}

// Storage text of a moment given as a day and the seconds since its midnight, without going
// through QDateTime's formatter (the history writes millions of them).
QByteArray stamp(const QDate &day, int seconds)
{
    char buffer[32];
    // Splits the seconds into hours, minutes and seconds: 45296 gives 12:34:56, so the text reads
    // "YYYY-MM-DD 12:34:56.000", the shape fromStorageText() reads. 86399 is the last second of
    // the day.
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.000", day.year(), day.month(),
                                day.day(), seconds / 3600, seconds / 60 % 60, seconds % 60);
    return QByteArray(buffer, n);
}

QByteArray paddedNumber(const char *prefix, qint64 n, const char *suffix)
{
    char buffer[32];
    // Pads the number to at least eight digits between prefix and suffix: ("ER", 42, "") gives
    // "ER00000042", and ("", 7, "B") gives "00000007B".
    const int len = std::snprintf(buffer, sizeof buffer, "%s%08lld%s", prefix, static_cast<long long>(n), suffix);
    return QByteArray(buffer, len);
}

// One patient of the generated population.
struct Patient {
    QString hospNum;
    QString last, first, middle, sex;
    QDate birth;
    int address = 0;      // index into kAddresses, -1 for none
    QString cardNumber;   // empty when the patient has no card
    QString account;      // the patient's own number unless a company pays
};

// The states a visit of today is written in.
enum class VisitState { New, Billed, Discharged, Revoked };

struct VisitPlan {
    VisitState state;
    bool er;
    int vitals;          // 0 none, 1 complete, 2 incomplete
    bool lateCharges;
    int company;         // index into kCompanies, -1 for a personal account
    // Written as it stands into PatientTypeCombo. One plan of today uses 9; all others use 0.
    int patientTypeCombo;
};

// Writes the demo through the server in steps that share the generator, one reading of the clock
// and the running number counters. run() is the only public entry and calls the steps in the order
// their reads of earlier rows need.
class DemoWriter {
public:
    // The clock is read once, so every date the demo writes is measured from the same moment. The
    // options are held by reference and must outlive the writer, as they do in createDemo().
    DemoWriter(EmbeddedServer &server, const DemoOptions &options)
        : s_(server), o_(options), rng_(options.randomSeed), now_(server.clock().now()), today_(now_.date())
    {
    }

    void run();

private:
    // INSERT INTO `target` ("db.table (col, ...)") one row per entry of `rows`.
    void insert(const QString &target, const QList<QVariantList> &rows);
    void insertOne(const QString &target, const QVariantList &row) { insert(target, {row}); }

    void hospital();
    void masterFiles();
    void stock();
    void requestMasters();
    void stockMaster();
    void holidays();
    void users();
    QList<Patient> makePatients(int count, qint64 firstNumber);
    void patients(const QList<Patient> &list);
    void visitsOfToday(const QList<Patient> &list);
    void earlierVisits(const QList<Patient> &list);
    void clinicalStates();
    void chargeRateSources();
    void cashAssessments();
    void packagesAndCreditMemos();
    void results();
    void history();
    void counters();
    void writeSettingsFile();

    // Draws one of the first count names uniformly from the writer's generator.
    QString pick(const char *const *names, int count) { return text(names[rng_.bounded(count)]); }
    // Increments first, so with lastOpd_ at 0 the first visit gets "00000001B".
    QString opdFor() { return opdNumber(++lastOpd_); }

    void visit(const Patient &p, const QString &idNum, const QDateTime &adm, const VisitPlan &plan, int service);
    void vitalSigns(const QString &idNum, const QDateTime &at, bool complete);

    EmbeddedServer &s_;
    const DemoOptions &o_;
    QRandomGenerator rng_;
    QDateTime now_;
    QDate today_;
    // The last numbers handed out; counters() writes them into the number tables at the end.
    qint64 lastOpd_ = 0;
    qint64 lastHosp_ = 0;
    qint64 lastSlip_ = 0;
    qint64 lastAssessment_ = 0;
    qint64 lastErNum_ = 0;
    qint64 lastTrans_ = 1;      // the batches of clinical requests (today's demo request is batch 1)
    qint64 lastRequest_ = 2;    // the nurse log book's request numbers
};

void DemoWriter::insert(const QString &target, const QList<QVariantList> &rows)
{
    // An empty list writes nothing, so a step with no rows needs no special case.
    if (rows.isEmpty())
        return;
    // The column count is the comma count plus one: "tbX (A, B, C)" gives "INSERT INTO tbX (A, B,
    // C) VALUES (?1, ?2, ?3)". A target therefore has no other commas than those between its
    // columns.
    const int columns = int(target.count(QLatin1Char(','))) + 1;
    QStringList marks;
    for (int i = 1; i <= columns; ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(target, marks.join(QStringLiteral(", ")));
    for (const QVariantList &row : rows) {
        // A row with more or fewer values than the list names aborts the demo, and run() then
        // rolls the store back.
        if (row.size() != columns)
            throw std::logic_error("demo row does not match its column list");
        // Executes one statement per row with positional parameters, all inside run()'s
        // transaction.
        s_.exec(sql, row);
    }
}

void DemoWriter::hospital()
{
    // Writes one row of hospital flags; the values must follow the column order. isAllowVeldana,
    // the eighth flag, is written 0 here and turned on by chargeRateSources().
    insertOne(QStringLiteral(
                  "tbHospitalInfo (HospitalID, Company, Address1, Address2, TelephoneNo, MTSServerName, "
                  "TINNO, ClientName, IsHMORate, IsOPDstatRate, IsAllowOPDShowLabSpecimen, IsAllowOPDChargeChangePrice, "
                  "isAllowOPDRegisterInpatient, IsAllowOPDCheckLabSection, IsAllowOPDAssessmentRateG, isAllowVeldana, "
                  "isAllowOPDSearchBarangay, isAllowOPDSearchCardNumber, IsAllowOPDMABRate, IsAllowOPDUpdateHMOLOA, "
                  "IsAllowOPDExportReport, IsAllowOPDSearchDocBySched, IsAllowOPDPatientClass, IsAllowOPDShowDiscount, "
                  "isAllowOPDPayCode, isAllowMultipleRequest, allowEndConsultation, isAllowOPFileNumbering, "
                  "isAllowCreateNewIDnum, isAllowSpecializedCompanyRate, isAllowAssessmentDiscount, AllowZeroOnHand, "
                  "OPDWeekendStatTimeStart, OPDWeekendStatTimeEnd, OPDHolidayStatTimeStart, OPDHolidayStatTimeEnd, "
                  "SeaFarer, Bygeneric, IsNursePrint, IsLBDirectCharging, IsXRDirectCharging, IsUSDirectCharging, "
                  "IsCTDirectCharging, IsHSDirectCharging)"),
              {QStringLiteral("DGH"), QStringLiteral("DEMO GENERAL HOSPITAL"),
               QStringLiteral("1200 MABINI AVENUE, SAN ROQUE, RIZAL"), QStringLiteral("PHILIPPINES 1870"),
               QStringLiteral("(02) 8123-4567"), QStringLiteral("LOCALHOST"), QStringLiteral("000-123-456-000"),
               QString(),
               // IsHMORate .. AllowZeroOnHand
               1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0,
               QStringLiteral("08:00:00"), QStringLiteral("17:00:00"), QStringLiteral("08:00:00"),
               QStringLiteral("17:00:00"),
               // SeaFarer .. IsHSDirectCharging
               0, 0, 0, 0, 0, 0, 0, 0});

    // Writes the out-patient settings: seventeen flags, four times for the weekend mark-up
    // windows, then the rate percentages in the order of the column list.
    insertOne(QStringLiteral(
                  "tbOPD_settings (isAllowRequestChargeOnCashPatient, isAllowPromptApprovalNumEntry, "
                  "isAllowCodeIncVitalSigns, isAllowDischargeWithPending, IsAllowSendClearance, IsAllowSysandPathExamForm, "
                  "isAllowValidationOnChargingEntries, isAllowAfterFivePMRate, isAllowHolidayRate, isAllowNewOPStatRate, "
                  "isAllowWeekendRate, isAllowAfterFiveLabChemOnly, isAllowAfterFiveAllRevenues, isAllowHomeService, "
                  "isAllowSocializeHMORate, isAssesmentMarkUp, isPostChargeMarkUp, dtWeekendStartMarkup, "
                  "dtWeekendEndMarkup, dtWeekendStartMarkup2, dtWeekendEndMarkup2, OPDStatRate, HolidayRate, "
                  "AfterFivePmRate, WeekendRate, WeekendAfterFive, HolidayAndWeekend, HolidayAndAfterFivePmRate, "
                  "MaxMarkupRate, StatAndWeekendRate, StatAndAfterFivePmRate)"),
              {1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, QStringLiteral("00:00:00"),
               QStringLiteral("12:00:00"), QStringLiteral("00:00:00"), QStringLiteral("12:00:00"), 30, 20, 10,
               10, 15, 25, 25, 30, 40, 40});

    // The registration entries; those with status 1 are the ones the window asks for.
    insert(QStringLiteral("tbOPDReqEntrySettings (EntryID, Entry, Status)"),
           {{QStringLiteral("01"), QStringLiteral("ADDRESS"), 1},
            {QStringLiteral("02"), QStringLiteral("BIRTH DATE"), 1},
            {QStringLiteral("03"), QStringLiteral("CIVIL STATUS"), 0},
            {QStringLiteral("04"), QStringLiteral("CONTACT NUMBER"), 0},
            {QStringLiteral("05"), QStringLiteral("RELIGION"), 0},
            {QStringLiteral("06"), QStringLiteral("ATTENDING DOCTOR"), 1}});

    insertOne(QStringLiteral("tbCardSettings (PointsValue)"), {1.0});
}

void DemoWriter::masterFiles()
{
    // Departments and discount types share the revenue-code table and the same twelve-value row
    // shape.
    QList<QVariantList> rows;
    for (const Department &d : kDepartments) {
        // The department code doubles as StockCardRevenueID only where the department searches
        // inventory. CMCode is "AR-" plus the code, for example "AR-LB".
        rows.append({text(d.id), text(d.name), QStringLiteral("Y"), textOrNull(d.location), d.package ? 1 : 0,
                     d.searchInventory ? QVariant(text(d.id)) : QVariant(), QStringLiteral("A"), QStringLiteral("D"),
                     QStringLiteral("R"), d.withItems ? QStringLiteral("Y") : QStringLiteral("N"),
                     d.searchInventory ? 1 : 0, QStringLiteral("AR-") + text(d.id)});
    }
    for (const DiscountType &t : kDiscounts) {
        // Discount types are not departments a charge is posted to: not in the charge look-up.
        rows.append({text(t.id), text(t.name), QStringLiteral("N"), QVariant(), 0, QVariant(), QStringLiteral("A"),
                     QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("N"), 0, QVariant()});
    }
    insert(QStringLiteral("tbCoRevenueCode (RevenueID, ItemName, OPDActive, LocationID, Ispackage, "
                          "StockCardRevenueID, RecordStatus, DRCR, LGRP, WithItems, SearchInventory, CMCode)"),
           rows);

    // Three discount types times the twenty departments other than MD give 60 rate rows.
    rows.clear();
    for (const DiscountType &t : kDiscounts)
        for (const Department &d : kDepartments)
            if (QByteArray(d.id) != "MD")
                rows.append({text(t.id), text(d.id), t.rate});
    insert(QStringLiteral("tbcodiscountrates (DiscountType, RevenueID, Rate)"), rows);

    // Exam price lists with every rate class filled; laboratory exams with section and specimen.
    rows.clear();
    QList<QVariantList> lab, labSpecimens;
    for (const Exam &e : kExams) {
        // Doctors' fees are priced by the clerk (variable price).
        const bool variable = QByteArray(e.department) == "MD";
        // MD exams get FixRate "N" so their price is entered. CBC and FBS are the only exams
        // flagged IsPatientCard.
        QVariantList r{text(e.department), text(e.id), text(e.name), variable ? QStringLiteral("N") : QStringLiteral("Y"),
                       QByteArray(e.id) == "CBC" || QByteArray(e.id) == "FBS" ? 1 : 0};
        // Writes the ten rate classes in the column order RateA..RateSA, each the class A rate
        // times that class's percent.
        for (int c = 0; c < 10; ++c)
            r << rateOf(e.rate, c);
        r << QStringLiteral("A") << (e.common ? QStringLiteral("Y") : QStringLiteral("N"));
        rows.append(r);
        if (QByteArray(e.department) == "LB") {
            // Sections H and 2 are marked stat, only section 2 is marked for automatic mark-up,
            // and HBA1C is the one special laboratory exam.
            const bool stat = QByteArray(e.labSection) == "H" || QByteArray(e.labSection) == "2";
            lab.append({text(e.id), text(e.name), text(e.labSection), QByteArray(e.id) == "HBA1C" ? 1 : 0,
                        stat ? QStringLiteral("Y") : QStringLiteral("N"),
                        QByteArray(e.labSection) == "2" ? QStringLiteral("Y") : QStringLiteral("N")});
            // Links each laboratory exam to its own specimen.
            labSpecimens.append({text(e.specimen), text(e.id)});
        }
    }
    insert(QStringLiteral("tbBillExamListing (RevenueID, ItemID, Description, FixRate, IsPatientCard, RateA, "
                          "RateB, RateC, RateD, RateE, RateF, RateG, RateH, RateI, RateSA, Status, Common)"),
           rows);
    insert(QStringLiteral("tbcoLabExam (LabExamID, LabExam, LabSectionID, isSpecial, stat, Automarkup)"), lab);
    QList<QVariantList> specimens;
    for (const Specimen &sp : kSpecimens)
        specimens.append({text(sp.id), text(sp.name)});
    insert(QStringLiteral("tbcoLabSpecimen (SpecimenID, Specimen)"), specimens);
    // CBC gets plasma besides whole blood, which makes it the exam with two specimens that
    // clinicalStates() describes.
    labSpecimens.append({QStringLiteral("PLS"), QStringLiteral("CBC")});
    insert(QStringLiteral("tbcoLabSpecimenExam (SpecimenID, LabExamID)"), labSpecimens);
    // A laboratory profile: the complete blood count includes the platelet count.
    insert(QStringLiteral("tbCoLabProfile (ProfileID, ExamID)"), {{QStringLiteral("CBC"), QStringLiteral("PLT")}});

    rows.clear();
    for (const Doctor &d : kDoctors)
        rows.append({text(d.id), text(d.last), text(d.first), text(d.middle), text(d.clinic), text(d.specialization),
                     QStringLiteral("A")});
    insert(QStringLiteral("tbCoDoctor (DoctorID, LastName, FirstName, MiddleName, DrClinic, Specialization, "
                          "Status)"),
           rows);
    rows.clear();
    for (const Doctor &d : kDoctors) {
        // Three fees per doctor; the medical certificate line is written with Status 0.
        rows.append({text(d.id), QStringLiteral("CONSULTATION FEE"), 500.0, 1});
        rows.append({text(d.id), QStringLiteral("FOLLOW-UP CONSULTATION"), 300.0, 1});
        rows.append({text(d.id), QStringLiteral("MEDICAL CERTIFICATE"), 150.0, 0});
    }
    insert(QStringLiteral("tbCoDoctorBill (DoctorID, Description, Amount, Status)"), rows);

    rows.clear();
    for (const Service &sv : kServices)
        rows.append({text(sv.id), text(sv.name), QStringLiteral("A")});
    // The two rule services are in the master list although no visit is registered under them.
    for (const Service &sv : kRuleServices)
        rows.append({text(sv.id), text(sv.name), QStringLiteral("A")});
    insert(QStringLiteral("tbCoService (ServiceID, Service, Status)"), rows);

    rows.clear();
    // One row per address: "TOWN, PROVINCE", the province and the zip code.
    for (const Address &a : kAddresses)
        rows.append({text(a.town) + QStringLiteral(", ") + text(a.province), text(a.province), text(a.zip)});
    insert(QStringLiteral("tbCoAddress (Address, Province, ZipCode)"), rows);

    insert(QStringLiteral("tbCoDiet (DietID, Diet)"),
           {{QStringLiteral("REG"), QStringLiteral("REGULAR DIET")},
            {QStringLiteral("SOFT"), QStringLiteral("SOFT DIET")},
            {QStringLiteral("LIQ"), QStringLiteral("CLEAR LIQUID DIET")},
            {QStringLiteral("DM"), QStringLiteral("DIABETIC DIET")},
            {QStringLiteral("LSLF"), QStringLiteral("LOW SALT, LOW FAT DIET")},
            {QStringLiteral("NPO"), QStringLiteral("NOTHING BY MOUTH")}});

    // The last line has status "I", which puts an inactive entry among the active ones.
    insert(QStringLiteral("tbcootherrevenue (otherRevenueid, otherRevenue, othersectionid, Amount, Status)"),
           {{QStringLiteral("ER01"), QStringLiteral("EMERGENCY ROOM FEE"), QStringLiteral("ER"), 500.0, QStringLiteral("A")},
            {QStringLiteral("ER02"), QStringLiteral("MINOR SUTURING"), QStringLiteral("ER"), 800.0, QStringLiteral("A")},
            {QStringLiteral("ER03"), QStringLiteral("WOUND DRESSING"), QStringLiteral("ER"), 250.0, QStringLiteral("A")},
            {QStringLiteral("EY01"), QStringLiteral("ENDOSCOPY SUITE FEE"), QStringLiteral("EY"), 1500.0, QStringLiteral("A")},
            {QStringLiteral("MI01"), QStringLiteral("MRI CONTRAST MEDIUM"), QStringLiteral("MI"), 3500.0, QStringLiteral("A")},
            {QStringLiteral("MM01"), QStringLiteral("MAMMOGRAPHY READING FEE"), QStringLiteral("MM"), 600.0, QStringLiteral("A")},
            {QStringLiteral("MS01"), QStringLiteral("AMBULANCE CONVEYANCE"), QStringLiteral("MS"), 1500.0, QStringLiteral("A")},
            {QStringLiteral("MS02"), QStringLiteral("OLD RECORD RETRIEVAL"), QStringLiteral("MS"), 50.0, QStringLiteral("I")}});

    rows.clear();
    for (const Company &c : kCompanies)
        rows.append({text(c.account), text(c.name), text(c.rateClass), c.hmo ? 1 : 0, c.va ? 1 : 0,
                     c.specialized ? 1 : 0, QStringLiteral("A")});
    insert(QStringLiteral("tbCoCompany (AccountNum, Company, RateClass, IsHMO, IsVA, IsSpecialized, Status)"),
           rows);
    // CO001 has RateA prices and VA001 has VARate prices only; the other column of each row stays
    // empty. chargeRateSources() adds one more CO001 row.
    insert(QStringLiteral("tbCoCompanyRates (AccountNum, RevenueID, ItemID, RateA, VARate)"),
           {{QStringLiteral("CO001"), QStringLiteral("LB"), QStringLiteral("CBC"), 200.0, QVariant()},
            {QStringLiteral("CO001"), QStringLiteral("XR"), QStringLiteral("CXRPA"), 280.0, QVariant()},
            {QStringLiteral("VA001"), QStringLiteral("LB"), QStringLiteral("CBC"), QVariant(), 150.0},
            {QStringLiteral("VA001"), QStringLiteral("PH"), QStringLiteral("PH0001"), QVariant(), 2.0}});

    // insert() counts columns on each call, so the second tbCoICD insert below can name two more
    // columns than this one.
    insert(QStringLiteral("tbCoICD (ICDCode, Description)"),
           {{QStringLiteral("A09"), QStringLiteral("INFECTIOUS GASTROENTERITIS AND COLITIS, UNSPECIFIED")},
            {QStringLiteral("B34.9"), QStringLiteral("VIRAL INFECTION, UNSPECIFIED")},
            {QStringLiteral("E11.9"), QStringLiteral("TYPE 2 DIABETES MELLITUS WITHOUT COMPLICATIONS")},
            {QStringLiteral("I10"), QStringLiteral("ESSENTIAL (PRIMARY) HYPERTENSION")},
            {QStringLiteral("J06.9"), QStringLiteral("ACUTE UPPER RESPIRATORY INFECTION, UNSPECIFIED")},
            {QStringLiteral("J18.9"), QStringLiteral("PNEUMONIA, UNSPECIFIED ORGANISM")},
            {QStringLiteral("J45.9"), QStringLiteral("ASTHMA, UNSPECIFIED")},
            {QStringLiteral("K29.7"), QStringLiteral("GASTRITIS, UNSPECIFIED")},
            {QStringLiteral("L30.9"), QStringLiteral("DERMATITIS, UNSPECIFIED")},
            {QStringLiteral("M54.5"), QStringLiteral("LOW BACK PAIN")},
            {QStringLiteral("N39.0"), QStringLiteral("URINARY TRACT INFECTION, SITE NOT SPECIFIED")},
            {QStringLiteral("R50.9"), QStringLiteral("FEVER, UNSPECIFIED")}});
    // Codes that apply to one sex only, and one that may not stand as the primary diagnosis.
    insert(QStringLiteral("tbCoICD (ICDCode, Description, Sex, AllowAsPrimary)"),
           {{QStringLiteral("N40"), QStringLiteral("HYPERPLASIA OF PROSTATE"), QStringLiteral("M"), QStringLiteral("Y")},
            {QStringLiteral("O80"), QStringLiteral("SINGLE SPONTANEOUS DELIVERY"), QStringLiteral("F"), QStringLiteral("Y")},
            {QStringLiteral("G01*"), QStringLiteral("MENINGITIS IN BACTERIAL DISEASES CLASSIFIED ELSEWHERE"), QString(),
             QStringLiteral("N")}});

    // Packages: charged as one line of the package department (components with a stock location
    // are issued from stock), and the out-patient packages of the package window.
    insert(QStringLiteral("tbCoPackageItems (PackageID, RevenueID, SummaryCode, ItemID, Quantity, Amount, "
                          "LocationID)"),
           {{QStringLiteral("EXEC01"), QStringLiteral("LB"), QStringLiteral("LB"), QStringLiteral("CBC"), 1, 250.0, QVariant()},
            {QStringLiteral("EXEC01"), QStringLiteral("LB"), QStringLiteral("LB"), QStringLiteral("FBS"), 1, 150.0, QVariant()},
            {QStringLiteral("EXEC01"), QStringLiteral("LB"), QStringLiteral("LB"), QStringLiteral("LIPID"), 1, 900.0, QVariant()},
            {QStringLiteral("EXEC01"), QStringLiteral("XR"), QStringLiteral("XR"), QStringLiteral("CXRPA"), 1, 350.0, QVariant()},
            {QStringLiteral("EXEC01"), QStringLiteral("HS"), QStringLiteral("HS"), QStringLiteral("ECG"), 1, 400.0, QVariant()},
            {QStringLiteral("EXEC01"), QStringLiteral("CS"), QStringLiteral("CS"), QStringLiteral("CS0001"), 2, 14.0, QStringLiteral("21")},
            {QStringLiteral("EXEC01"), QStringLiteral("CS"), QStringLiteral("CS"), QStringLiteral("CS0004"), 1, 9.0, QStringLiteral("21")},
            {QStringLiteral("PREEMP"), QStringLiteral("LB"), QStringLiteral("LB"), QStringLiteral("CBC"), 1, 250.0, QVariant()},
            {QStringLiteral("PREEMP"), QStringLiteral("LB"), QStringLiteral("LB"), QStringLiteral("UA"), 1, 120.0, QVariant()},
            {QStringLiteral("PREEMP"), QStringLiteral("XR"), QStringLiteral("XR"), QStringLiteral("CXRPA"), 1, 350.0, QVariant()},
            {QStringLiteral("PREEMP"), QStringLiteral("CS"), QStringLiteral("CS"), QStringLiteral("CS0001"), 1, 7.0, QStringLiteral("21")}});
    // Three out-patient packages. Their items follow: laboratory items carry specimen and section,
    // and stock items carry their location.
    insert(QStringLiteral("tbCoAdmPackage (PackageID, Description, Amount, PackageType, Status)"),
           {{QStringLiteral("OPD01"), QStringLiteral("BASIC OPD CHECK-UP"), 900.0, 10, QStringLiteral("A")},
            {QStringLiteral("OPD02"), QStringLiteral("DIABETIC MONITORING"), 1500.0, 10, QStringLiteral("A")},
            {QStringLiteral("OPD03"), QStringLiteral("PRENATAL PACKAGE"), 2200.0, 10, QStringLiteral("A")}});
    insert(QStringLiteral("tbCoAdmPackage_Items (PackageID, RevenueID, ExamID, Description, Quantity, Amount, "
                          "LocationID, SpecimenID, LabSectionID)"),
           {{QStringLiteral("OPD01"), QStringLiteral("LB"), QStringLiteral("CBC"), QStringLiteral("COMPLETE BLOOD COUNT"), 1, 250.0, QVariant(), QStringLiteral("BLD"), QStringLiteral("H")},
            {QStringLiteral("OPD01"), QStringLiteral("LB"), QStringLiteral("UA"), QStringLiteral("URINALYSIS"), 1, 120.0, QVariant(), QStringLiteral("URN"), QStringLiteral("C")},
            {QStringLiteral("OPD01"), QStringLiteral("XR"), QStringLiteral("CXRPA"), QStringLiteral("CHEST PA"), 1, 350.0, QVariant(), QVariant(), QVariant()},
            {QStringLiteral("OPD01"), QStringLiteral("PH"), QStringLiteral("PH0001"), QStringLiteral("BIOGESIC 500MG TAB"), 10, 35.0, QStringLiteral("20"), QVariant(), QVariant()},
            {QStringLiteral("OPD02"), QStringLiteral("LB"), QStringLiteral("FBS"), QStringLiteral("FASTING BLOOD SUGAR"), 1, 150.0, QVariant(), QStringLiteral("SER"), QStringLiteral("2")},
            {QStringLiteral("OPD02"), QStringLiteral("LB"), QStringLiteral("HBA1C"), QStringLiteral("GLYCOSYLATED HEMOGLOBIN"), 1, 850.0, QVariant(), QStringLiteral("BLD"), QStringLiteral("2")},
            {QStringLiteral("OPD02"), QStringLiteral("LB"), QStringLiteral("CREA"), QStringLiteral("CREATININE"), 1, 180.0, QVariant(), QStringLiteral("SER"), QStringLiteral("2")},
            {QStringLiteral("OPD02"), QStringLiteral("PH"), QStringLiteral("PH0005"), QStringLiteral("METFORMIN 500MG TAB"), 60, 330.0, QStringLiteral("20"), QVariant(), QVariant()},
            {QStringLiteral("OPD03"), QStringLiteral("WC"), QStringLiteral("PRENATAL"), QStringLiteral("PRENATAL CHECK-UP"), 1, 400.0, QVariant(), QVariant(), QVariant()},
            {QStringLiteral("OPD03"), QStringLiteral("US"), QStringLiteral("PELVIC"), QStringLiteral("PELVIC ULTRASOUND"), 1, 1100.0, QVariant(), QVariant(), QVariant()},
            {QStringLiteral("OPD03"), QStringLiteral("LB"), QStringLiteral("CBC"), QStringLiteral("COMPLETE BLOOD COUNT"), 1, 250.0, QVariant(), QStringLiteral("BLD"), QStringLiteral("H")},
            {QStringLiteral("OPD03"), QStringLiteral("LB"), QStringLiteral("UA"), QStringLiteral("URINALYSIS"), 1, 120.0, QVariant(), QStringLiteral("URN"), QStringLiteral("C")}});

    // The night shift ends before it starts because it crosses midnight, and the old day shift has
    // status "0".
    insert(QStringLiteral("tbNurseShifts (Shift, TimeStart, TimeEnd, Status)"),
           {{QStringLiteral("7AM - 3PM"), QStringLiteral("07:00:00"), QStringLiteral("15:00:00"), QStringLiteral("1")},
            {QStringLiteral("3PM - 11PM"), QStringLiteral("15:00:00"), QStringLiteral("23:00:00"), QStringLiteral("1")},
            {QStringLiteral("11PM - 7AM"), QStringLiteral("23:00:00"), QStringLiteral("07:00:00"), QStringLiteral("1")},
            {QStringLiteral("8AM - 5PM (OLD)"), QStringLiteral("08:00:00"), QStringLiteral("17:00:00"), QStringLiteral("0")}});
}

void DemoWriter::stock()
{
    QList<QVariantList> items, onHand;
    for (const StockItem &i : kStock) {
        // SellingPriceOut is the price plus 10 %, rounded to cents: 3.50 gives 3.85. listCost and
        // AverageCost both take the cost.
        items.append({text(i.id), text(i.name), textOrNull(i.generic), text(i.unit),
                      i.drug ? QStringLiteral("D") : QStringLiteral("S"), i.drug ? QStringLiteral("PH") : QStringLiteral("CS"),
                      i.cost, i.cost, i.price, std::round(i.price * 110.0) / 100.0, QStringLiteral("A")});
        // Drugs are stocked at location 20 and supplies at 21, the locations of PH and CS in
        // kDepartments.
        onHand.append({text(i.id), i.drug ? QStringLiteral("20") : QStringLiteral("21"), i.onHand});
    }
    insert(QStringLiteral("tbInvMaster (ItemID, ItemName, GenericName, Unit, ItemType, RevenueID, listCost, "
                          "AverageCost, SellingPriceIn, SellingPriceOut, Status)"),
           items);
    insert(QStringLiteral("tbinvent (ItemID, LocationID, OnHand)"), onHand);
    // Called from stock(), so the dosage and generic masters are written in every demo, bulk or
    // not.
    requestMasters();
}

// The dosages of medicine requests and the generic names with their classifications.
void DemoWriter::requestMasters()
{
    // Frequency is the number of doses a day, with every four hours counting as six; the old
    // bedtime entry is inactive.
    insert(QStringLiteral("tbCoDosage (DosageID, Dosage, Frequency, Status)"),
           {{QStringLiteral("OD"), QStringLiteral("ONCE A DAY"), 1, QStringLiteral("A")},
            {QStringLiteral("BID"), QStringLiteral("TWICE A DAY"), 2, QStringLiteral("A")},
            {QStringLiteral("TID"), QStringLiteral("THREE TIMES A DAY"), 3, QStringLiteral("A")},
            {QStringLiteral("QID"), QStringLiteral("FOUR TIMES A DAY"), 4, QStringLiteral("A")},
            {QStringLiteral("Q4"), QStringLiteral("EVERY FOUR HOURS"), 6, QStringLiteral("A")},
            {QStringLiteral("PRN"), QStringLiteral("AS NEEDED"), 1, QStringLiteral("A")},
            {QStringLiteral("HS"), QStringLiteral("AT BEDTIME (OLD)"), 1, QStringLiteral("I")}});
    insert(QStringLiteral("tbInvClassification (ClassificationID, ClassificationName)"),
           {{QStringLiteral("AN"), QStringLiteral("ANALGESIC")},
            {QStringLiteral("AB"), QStringLiteral("ANTIBIOTIC")},
            {QStringLiteral("AH"), QStringLiteral("ANTIHYPERTENSIVE")},
            {QStringLiteral("IV"), QStringLiteral("IV FLUID")}});
    insert(QStringLiteral("tbInvGeneric (GenericID, GenericName, ClassificationID, Status)"),
           {{QStringLiteral("1001"), QStringLiteral("PARACETAMOL"), QStringLiteral("AN"), QStringLiteral("A")},
            {QStringLiteral("1002"), QStringLiteral("AMOXICILLIN"), QStringLiteral("AB"), QStringLiteral("A")},
            {QStringLiteral("1003"), QStringLiteral("LOSARTAN POTASSIUM"), QStringLiteral("AH"), QStringLiteral("A")},
            {QStringLiteral("1004"), QStringLiteral("DEXTROSE 5% IN LACTATED RINGER'S"), QStringLiteral("IV"),
             QStringLiteral("A")}});
}

// The whole stock master of a hospital for the look-up benchmarks: 4 000 medicines and supplies
// beside the demo's own, each with its stock at its location.
void DemoWriter::stockMaster()
{
    // Forms and stems are combined by the item's index, so names repeat in a set pattern and need
    // no random draws.
    static const char *const kForms[] = {"TAB", "CAP", "SYR", "AMP", "VIAL", "SUSP", "CREAM", "DROPS"};
    static const char *const kStems[] = {"AMLO", "ATOR", "AZITH", "CARBO", "CEFA", "CIPRO", "CLOPI", "DICLO", "DOXY",
                                         "FURO", "GLICLA", "IBU", "LEVO", "METO", "NIFE", "PREDNI", "RANI", "SIMVA",
                                         "TRAMA", "VALSA"};
    QList<QVariantList> items, onHand;
    for (int i = 0; i < 4000; ++i) {
        // Indexes 3, 7, 11, … are supplies, so 3000 of the 4000 items are drugs.
        const bool drug = i % 4 != 3;
        // Five-digit numbers: drug 0 is "PM00000" and supply 3 is "CM00003". The PM and CM
        // prefixes keep these apart from the demo's PH and CS items.
        const QString id = (drug ? QStringLiteral("PM") : QStringLiteral("CM")) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString stem = QString::fromLatin1(kStems[i % 20]);
        // The stem comes from the index modulo 20, the strength runs from 5 to 200 mg, and the
        // form comes from index / 20 modulo 8. Item 25 is "CIPROPINE 130MG CAP".
        const QString name = drug ? QStringLiteral("%1%2 %3MG %4").arg(stem, QStringLiteral("PINE"), QString::number(5 * (1 + i % 40)),
                                                                       QString::fromLatin1(kForms[(i / 20) % 8]))
                                  : QStringLiteral("%1 SUPPLY SET %2").arg(stem, QString::number(i));
        // Prices run from 2 to 98, the cost is half the price, and the out-patient price adds 10
        // %, rounded to cents.
        const double price = 2.0 + (i % 97);
        items.append({id, name, drug ? QVariant(stem + QStringLiteral("PINE")) : QVariant(), drug ? QStringLiteral("TAB") : QStringLiteral("PC"),
                      drug ? QStringLiteral("D") : QStringLiteral("S"), drug ? QStringLiteral("PH") : QStringLiteral("CS"),
                      price / 2, price / 2, price, std::round(price * 110.0) / 100.0, QStringLiteral("A")});
        // On hand cycles through 0..499; items whose index is a multiple of 500 start with
        // nothing.
        onHand.append({id, drug ? QStringLiteral("20") : QStringLiteral("21"), (i * 37) % 500});
    }
    insert(QStringLiteral("tbInvMaster (ItemID, ItemName, GenericName, Unit, ItemType, RevenueID, listCost, "
                          "AverageCost, SellingPriceIn, SellingPriceOut, Status)"),
           items);
    insert(QStringLiteral("tbinvent (ItemID, LocationID, OnHand)"), onHand);
}

void DemoWriter::holidays()
{
    struct Fixed {
        int month, day;
        const char *name;
        const char *greeting;
    };
    const Fixed fixed[] = {
        {1, 1, "NEW YEAR'S DAY", "HAPPY NEW YEAR!"},
        {4, 9, "DAY OF VALOR", "HONOR OUR HEROES"},
        {5, 1, "LABOR DAY", "HAPPY LABOR DAY!"},
        {6, 12, "INDEPENDENCE DAY", "HAPPY INDEPENDENCE DAY!"},
        {11, 30, "BONIFACIO DAY", "HONOR OUR HEROES"},
        {12, 25, "CHRISTMAS DAY", "MERRY CHRISTMAS!"},
        {12, 30, "RIZAL DAY", "HONOR OUR HEROES"},
    };
    QList<QVariantList> rows;
    // A fixed holiday on today's month and day is left out unless holidayToday asks for a holiday
    // today.
    for (const Fixed &f : fixed) {
        // Unless asked for, no holiday falls on the day the demo is made.
        if (!o_.holidayToday && f.month == today_.month() && f.day == today_.day())
            continue;
        // Fixed holidays are written with one constant year and isFixed 1, so only their month and
        // day differ. The movable one carries this year's date and isFixed 0.
        rows.append({text(f.name), text(f.greeting), QDateTime(QDate(2000, f.month, f.day), QTime(0, 0)), 1});
    }
    // A movable holiday of this year, kept off today as well.
    QDate movable(today_.year(), 8, 26);
    // Moving the movable holiday one day when it lands on today keeps today free of holidays,
    // unless holidayToday adds one below.
    if (movable == today_)
        movable = movable.addDays(1);
    rows.append({QStringLiteral("NATIONAL HEROES DAY"), QStringLiteral("HONOR OUR HEROES"),
                 QDateTime(movable, QTime(0, 0)), 0});
    if (o_.holidayToday)
        rows.append({QStringLiteral("HOSPITAL FOUNDATION DAY"), QStringLiteral("HAPPY FOUNDATION DAY!"),
                     QDateTime(today_, QTime(0, 0)), 0});
    insert(QStringLiteral("tbcoHolidays (HolidayName, HolidayGreeting, HolidayDate, isFixed)"), rows);
}

void DemoWriter::users()
{
    struct User {
        QString id, password, last, first, middle, department, position;
        bool nurse;
    };
    const User list[] = {
        {QStringLiteral("ADMIN"), o_.adminPassword, QStringLiteral("ADMINISTRATOR"), QStringLiteral("SYSTEM"), QString(),
         QStringLiteral("18"), QStringLiteral("OPD SUPERVISOR"), false},
        {QStringLiteral("NURSE"), o_.nursePassword, QStringLiteral("SANTIAGO"), QStringLiteral("ROWENA"),
         QStringLiteral("DIAZ"), QStringLiteral("00"), QStringLiteral("WARD NURSE"), true},
    };
    for (const User &u : list) {
        QString cipher;
        try {
            // Both the password and the cipher text are trimmed. The key and seed are the ones
            // run() has already checked.
            cipher = PasswordCipher(QStringLiteral("E"), o_.cipherKey, o_.cipherSeed, u.password.trimmed()).trimmed();
        } catch (const std::invalid_argument &e) {
            // A cipher that refuses its input becomes a Raised ServerError, so run() rolls back as
            // for any other refusal.
            refuse(QString::fromUtf8(e.what()));
        }
        insertOne(QStringLiteral("tbPasswordMain (EmployeeID, Password, LastName, FirstName, MiddleName, Status)"),
                  {u.id, cipher, u.last, u.first, u.middle, QStringLiteral("A")});
        insertOne(QStringLiteral("tbPasswordMaster (EmployeeID, LastName, FirstName, MiddleName, DepartmentID, "
                                 "Position)"),
                  {u.id, u.last, u.first, u.middle, u.department, u.position});
        QList<QVariantList> rights;
        for (const int id : kMenuIds) {
            // The administrator gets "True" for every menu; the nurse gets "True" only for ids
            // listed in kNurseMenus.
            bool on = !u.nurse;
            if (u.nurse)
                on = std::find(std::begin(kNurseMenus), std::end(kNurseMenus), id) != std::end(kNurseMenus);
            rights.append({u.id, QString::number(id), on ? QStringLiteral("True") : QStringLiteral("False")});
        }
        insert(QStringLiteral("tbOPDUserSetting (EmployeeID, menuid, Status)"), rights);
    }
}

QList<Patient> DemoWriter::makePatients(int count, qint64 firstNumber)
{
    QList<Patient> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Patient p;
        // Hospital numbers are consecutive from firstNumber, so run()'s 60 patients are "00000001"
        // to "00000060".
        p.hospNum = hospitalNumber(firstNumber + i);
        p.sex = rng_.bounded(2) ? QStringLiteral("F") : QStringLiteral("M");
        p.last = pick(kLastNames, int(std::size(kLastNames)));
        p.first = p.sex == QLatin1String("F") ? pick(kFemaleNames, int(std::size(kFemaleNames)))
                                              : pick(kMaleNames, int(std::size(kMaleNames)));
        p.middle = pick(kLastNames, int(std::size(kLastNames)));
        // Birth dates lie 1 to 31024 days before today, since 85 × 365 is an exclusive bound, so
        // ages run from 0 to 84.
        p.birth = today_.addDays(-qint64(rng_.bounded(1, 85 * 365)));
        // One patient in ten has no address on file and is listed under every locale.
        p.address = rng_.bounded(10) == 0 ? -1 : int(rng_.bounded(int(std::size(kAddresses))));
        // A quarter of the patients get a card: patient 12 gets "880000000012".
        if (rng_.bounded(4) == 0)
            p.cardNumber = QStringLiteral("8800%1").arg(firstNumber + i, 8, 10, QLatin1Char('0'));
        p.account = p.hospNum;
        list.append(p);
    }
    return list;
}

void DemoWriter::patients(const QList<Patient> &list)
{
    QList<QVariantList> rows, cards, extra;
    for (const Patient &p : list) {
        const Address *a = p.address >= 0 ? &kAddresses[p.address] : nullptr;
        // The elements of a braced list are evaluated left to right, so the generator is drawn in
        // the same order on every run. Patients older than 18 × 365 days are written as married
        // and the rest as single. FileNum is "OP-" plus the last six digits of the hospital
        // number.
        rows.append({p.hospNum, p.last, p.first, p.middle, p.sex, QDateTime(p.birth, QTime(0, 0)), ageText(p.birth, today_),
                     p.birth.daysTo(today_) > 18 * 365 ? QStringLiteral("MARRIED") : QStringLiteral("SINGLE"), p.account,
                     QStringLiteral("OP-") + p.hospNum.right(6), p.cardNumber.isEmpty() ? QVariant() : QVariant(p.cardNumber),
                     a ? QVariant(QStringLiteral("%1 %2").arg(rng_.bounded(1, 999)).arg(pick(kStreets, int(std::size(kStreets)))))
                       : QVariant(),
                     a ? QVariant(text(a->town)) : QVariant(), a ? QVariant(text(a->province)) : QVariant(),
                     a ? QVariant(text(a->zip)) : QVariant(QString()), QStringLiteral("FILIPINO"),
                     QStringLiteral("ROMAN CATHOLIC"), QStringLiteral("09%1").arg(rng_.bounded(100000000, 999999999))});
        // Card holders get 0 to 499 points and odd points of 0, 0.25, 0.5 or 0.75.
        if (!p.cardNumber.isEmpty())
            cards.append({p.cardNumber, p.hospNum, double(rng_.bounded(0, 500)), 0.25 * rng_.bounded(4), QStringLiteral("A")});
        extra.append({p.hospNum, QStringLiteral("SELF-EMPLOYED"), QVariant()});
    }
    insert(QStringLiteral("tbMaster (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, Age, "
                          "CivilStatus, AccountNum, FileNum, CardNumber, HouseStreet, Town, Province, ZipCode, "
                          "Nationality, Religion, TelNo)"),
           rows);
    insert(QStringLiteral("tbCardHeader (CardNumber, HospNum, Points, OddPoints, Status)"), cards);
    insert(QStringLiteral("tbMaster2 (HospNum, Occupation, Employer)"), extra);
}

void DemoWriter::vitalSigns(const QString &idNum, const QDateTime &at, bool complete)
{
    // Systolic 100 to 149 over diastolic 60 to 94; the upper bounds are exclusive.
    const QString bp = QStringLiteral("%1/%2").arg(rng_.bounded(100, 150)).arg(rng_.bounded(60, 95));
    // 36.0 to 38.9 degrees, built from a whole part and one decimal digit.
    const QString temperature = QStringLiteral("%1.%2").arg(rng_.bounded(36, 39)).arg(rng_.bounded(10));
    // An incomplete reading keeps blood pressure and oxygen saturation but leaves temperature
    // empty and pulse and respiration without a value. Each reading ends five minutes after it
    // starts.
    insertOne(QStringLiteral("tbNurseVitalSigns (Idnum, TransDate, TransDateEnd, BP, Temperature, PulseRate, "
                             "RespRate, o2sat, NInitial, ProcItemID)"),
              {idNum, at, at.addSecs(300), bp, complete ? QVariant(temperature) : QVariant(QString()),
               complete ? QVariant(QString::number(rng_.bounded(60, 110))) : QVariant(),
               complete ? QVariant(QString::number(rng_.bounded(14, 24))) : QVariant(),
               QString::number(rng_.bounded(95, 100)), QStringLiteral("NURSE"), QStringLiteral("1")});
}

void DemoWriter::visit(const Patient &p, const QString &idNum, const QDateTime &adm, const VisitPlan &plan, int service)
{
    // The visit's doctor follows from its service through kServiceDoctor.
    const int doctor = kServiceDoctor[service];
    const QString account = plan.company >= 0 ? text(kCompanies[plan.company].account) : p.account;
    QDateTime billing, discharge;
    // Every derived time is capped at now_, so a visit registered shortly before the demo is made
    // never gets a billing, discharge or revocation time in the future.
    if (plan.state == VisitState::Billed || plan.state == VisitState::Discharged)
        billing = std::min(adm.addSecs(90 * 60), now_);
    if (plan.state == VisitState::Discharged)
        discharge = std::min(adm.addSecs(120 * 60), now_);
    // Discharged visits get "E", revoked ones "R", and new or billed ones an empty status.
    QString status;
    if (plan.state == VisitState::Revoked)
        status = QStringLiteral("R");
    else if (plan.state == VisitState::Discharged)
        status = QStringLiteral("E");
    // Only emergency visits take an ER number, so lastErNum_ counts emergency visits across
    // today's plans and the history.
    const QVariant erNum = plan.er ? QVariant(QString::fromLatin1(paddedNumber("ER", ++lastErNum_, ""))) : QVariant();
    // A visit expires at 23:59:59 on the day after registration. One general-medicine visit in
    // three gets "07" as its second service.
    insertOne(QStringLiteral("tbOutPatient (IDNum, HospNum, AdmDate, ExpirationDate, BillingDate, DcrDate, "
                             "OPDStatus, ERNum, PatientType, ServiceID1, ServiceID2, DoctorID1, UserID, AccountNum, "
                             "PatientTypeCombo, LateCharges, Age, RoomID, OPClassification, RevokedBy, RevokedDate)"),
              {idNum, p.hospNum, adm, QDateTime(adm.date().addDays(1), QTime(23, 59, 59)),
               billing.isValid() ? QVariant(billing) : QVariant(), discharge.isValid() ? QVariant(discharge) : QVariant(),
               status, erNum, QStringLiteral("O"), text(kServices[service].id),
               service == 0 && rng_.bounded(3) == 0 ? QVariant(QStringLiteral("07")) : QVariant(),
               text(kDoctors[doctor].id), rng_.bounded(3) ? QStringLiteral("ADMIN") : QStringLiteral("NURSE"), account,
               plan.patientTypeCombo, plan.lateCharges ? 1 : 0, ageText(p.birth, adm.date()), QStringLiteral("ER/OPD"),
               plan.state == VisitState::Discharged ? QVariant(QStringLiteral("0")) : QVariant(),
               plan.state == VisitState::Revoked ? QVariant(QStringLiteral("ADMIN")) : QVariant(),
               plan.state == VisitState::Revoked ? QVariant(std::min(adm.addSecs(600), now_)) : QVariant()});

    // Vitals are taken ten minutes after registration; plan value 1 gives a complete reading and 2
    // an incomplete one.
    if (plan.vitals)
        vitalSigns(idNum, std::min(adm.addSecs(10 * 60), now_), plan.vitals == 1);

    // Only billed and discharged visits get a consultation record and charges; only discharged
    // ones also get findings and medications.
    if (plan.state == VisitState::Discharged || plan.state == VisitState::Billed) {
        insertOne(QStringLiteral("tbOutPatientHistory (IdNum, HospNum, AdmDiagnosis, Findings, Medications, "
                                 "ChiefComplaints, DiagnosisID1, UserID, UpdateDate)"),
                  {idNum, p.hospNum, QStringLiteral("ACUTE UPPER RESPIRATORY INFECTION"),
                   plan.state == VisitState::Discharged ? QVariant(QStringLiteral("ACUTE NASOPHARYNGITIS")) : QVariant(),
                   plan.state == VisitState::Discharged ? QVariant(QStringLiteral("PARACETAMOL 500MG TAB EVERY 4 HOURS FOR FEVER"))
                                                        : QVariant(),
                   QStringLiteral("FEVER AND COUGH FOR 3 DAYS"), QStringLiteral("J06.9"), QStringLiteral("NURSE"),
                   std::min(adm.addSecs(60 * 60), now_)});
        // The consultation fee and a medicine, on one charge slip.
        const QString refNum = QStringLiteral("C%1V").arg(++lastSlip_);
        // The charge time is half an hour after registration, capped at now_.
        const QDateTime at = std::min(adm.addSecs(30 * 60), now_);
        // Both lines share one slip number: the doctor's 500 fee and ten paracetamol tablets for
        // 35.
        insert(QStringLiteral("tbBillOPDailyOut (HospNum, IDNum, RefNum, RevenueID, ItemID, Description, Quantity, "
                              "Amount, DRCR, TransDate, UserID, RoomID, RequestDept, RequestDoctor)"),
               {{p.hospNum, idNum, refNum, QStringLiteral("MD"), text(kDoctors[doctor].id),
                 QStringLiteral("DR. ") + text(kDoctors[doctor].last), 1, 500.0, QStringLiteral("D"), at,
                 QStringLiteral("NURSE"), QStringLiteral("ER/OPD"), QStringLiteral("OPD"), text(kDoctors[doctor].id)},
                {p.hospNum, idNum, refNum, QStringLiteral("PH"), QStringLiteral("PH0001"), QStringLiteral("BIOGESIC 500MG TAB"),
                 10, 35.0, QStringLiteral("D"), at, QStringLiteral("NURSE"), QStringLiteral("ER/OPD"), QStringLiteral("OPD"),
                 text(kDoctors[doctor].id)}});
        // The stock card takes the same ten tablets out of location 20 at a unit cost of 3.5, for
        // 35 in all.
        insertOne(QStringLiteral("tbInvStockcard (IDNum, HospNum, ItemID, LocationID, RevenueID, RefNum, Quantity, "
                                 "UnitCost, Amount, TransDate, UserID, TransType)"),
                  {idNum, p.hospNum, QStringLiteral("PH0001"), QStringLiteral("20"), QStringLiteral("PH"), refNum, 10, 3.5, 35.0,
                   at, QStringLiteral("NURSE"), QStringLiteral("CHG")});
    }
}

// Registers twenty-four visits, one per patient in list order. There are eleven new walk-ins (with
// complete, missing or incomplete vitals, covering the four company accounts), four billed, four
// discharged, two revoked and three emergency visits. The list needs at least 24 patients.
void DemoWriter::visitsOfToday(const QList<Patient> &list)
{
    using S = VisitState;
    // clang-format off
    const VisitPlan plans[] = {
        {S::New, false, 1, false, -1, 0}, {S::New, false, 1, false, -1, 0}, {S::New, false, 1, false, -1, 0},
        {S::New, false, 1, false, 0, 0},  {S::New, false, 1, false, 1, 0},  {S::New, false, 1, false, 2, 9},
        {S::New, false, 0, false, -1, 0}, {S::New, false, 0, false, -1, 0}, {S::New, false, 0, false, 3, 0},
        {S::New, false, 2, false, -1, 0}, {S::New, false, 2, false, -1, 0},
        {S::Billed, false, 1, false, -1, 0}, {S::Billed, false, 1, false, 0, 0}, {S::Billed, false, 1, true, -1, 0},
        {S::Billed, false, 0, false, -1, 0},
        {S::Discharged, false, 1, false, -1, 0}, {S::Discharged, false, 1, false, -1, 0},
        {S::Discharged, false, 1, false, 0, 0}, {S::Discharged, false, 2, false, -1, 0},
        {S::Revoked, false, 0, false, -1, 0}, {S::Revoked, false, 1, false, -1, 0},
        {S::New, true, 1, false, -1, 0}, {S::New, true, 0, false, -1, 0}, {S::Discharged, true, 1, false, -1, 0},
    };
    // clang-format on
    const int n = int(std::size(plans));
    const QDateTime midnight(today_, QTime(0, 0));
    // Visits are spread evenly over the time since midnight. At 10:00 that is 36000 seconds, so
    // visit i is registered at (i + 1) × 1440 seconds, from 00:24 to 09:36. The floor of 25
    // seconds keeps the times rising just after midnight.
    const qint64 sinceMidnight = std::max<qint64>(midnight.secsTo(now_), n + 1);
    QList<QString> pendingVisits;
    for (int i = 0; i < n; ++i) {
        // Spread over the day so far, in registration order.
        const QDateTime adm = midnight.addSecs(sinceMidnight * (i + 1) / (n + 1));
        const Patient &p = list.at(i);
        // Non-emergency visits draw a service from 0 to 8, leaving index 9 to emergency visits.
        const int service = plans[i].er ? 9 : int(rng_.bounded(9));
        const QString idNum = opdFor();
        visit(p, idNum, adm, plans[i], service);
        // The first two new walk-ins are visits 0 and 1, whose patients are list[0] and list[1];
        // the requests and assessment below rely on that pairing.
        if (plans[i].state == VisitState::New && !plans[i].er && pendingVisits.size() < 2)
            pendingVisits << idNum;
    }

    // Pending requests and an unpaid assessment on the first new visits.
    if (!pendingVisits.isEmpty()) {
        const QString id = pendingVisits.first();
        const QString hosp = list.first().hospNum;
        // The requests are made fifteen minutes after the first visit, capped at now_.
        const QDateTime at = std::min(midnight.addSecs(sinceMidnight / (n + 1) + 900), now_);
        // A CBC with its section and specimen, and a chest x-ray without them, both in batch 1.
        // Only the CBC carries request number "1"; the x-ray's is empty.
        insert(QStringLiteral("tbNurseLogBook (Hospnum, idnum, PatientType, ItemID, RevenueID, SectionID, Description, "
                              "Amount, Quantity, Requestdate, DoctorID, UserID, StationID, Stat, SpecimenID, TransNum, "
                              "RequestNum, RecordStatus)"),
               {{hosp, id, QStringLiteral("O"), QStringLiteral("CBC"), QStringLiteral("LB"), QStringLiteral("H"),
                 QStringLiteral("COMPLETE BLOOD COUNT"), 250.0, 1, at, QStringLiteral("D001"), QStringLiteral("NURSE"),
                 QStringLiteral("OPD"), QStringLiteral("N"), QStringLiteral("BLD"), 1, QStringLiteral("1"), QStringLiteral(" ")},
                {hosp, id, QStringLiteral("O"), QStringLiteral("CXRPA"), QStringLiteral("XR"), QString(), QStringLiteral("CHEST PA"),
                 350.0, 1, at, QStringLiteral("D001"), QStringLiteral("NURSE"), QStringLiteral("OPD"), QStringLiteral("N"),
                 QString(), 1, QString(), QStringLiteral(" ")}});
        // The CBC also goes into the communication file, with no record status yet.
        insert(QStringLiteral("tbNurseCommunicationFile (Hospnum, idnum, ItemID, RevenueID, Description, Amount, Quantity, "
                              "RequestDate, RequestNum, UserID, RecordStatus)"),
               {{hosp, id, QStringLiteral("CBC"), QStringLiteral("LB"), QStringLiteral("COMPLETE BLOOD COUNT"), 250.0, 1, at,
                 QStringLiteral("1"), QStringLiteral("NURSE"), QVariant()}});
        // The first pending visit gets a regular diet and no flags.
        insertOne(QStringLiteral("tbPatient2 (IDNum, DietID, PatientsMed, OkeyOB, transplantID, dialysisID)"),
                  {id, QStringLiteral("REG"), 0, 0, QStringLiteral("0"), QStringLiteral("0")});
        // The second new visit gets an FBS and urinalysis assessment with no record status, the
        // unpaid one. cashAssessments() and packagesAndCreditMemos() find this visit again as the
        // first assessment line.
        if (pendingVisits.size() > 1) {
            const QString id2 = pendingVisits.at(1);
            // With lastAssessment_ starting at 0, this is "OP1".
            const QString assess = QStringLiteral("OP%1").arg(++lastAssessment_);
            insert(QStringLiteral("tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, "
                                  "ItemID, Quantity, Amount, DoctorID, UserID, TransDate, RecordStatus)"),
                   {{assess, QStringLiteral("OP"), id2, list.at(1).hospNum,
                     list.at(1).last + QStringLiteral(", ") + list.at(1).first, QStringLiteral("LB"), QStringLiteral("FBS"), 1,
                     150.0, QStringLiteral("D001"), QStringLiteral("NURSE"), at, QVariant()},
                    {assess, QStringLiteral("OP"), id2, list.at(1).hospNum,
                     list.at(1).last + QStringLiteral(", ") + list.at(1).first, QStringLiteral("LB"), QStringLiteral("UA"), 1,
                     120.0, QStringLiteral("D001"), QStringLiteral("NURSE"), at, QVariant()}});
        }
    }
}

void DemoWriter::earlierVisits(const QList<Patient> &list)
{
    // Yesterday (still editable), and last week (no longer editable), for a few of today's
    // patients, so that registration history has something to show.
    const VisitPlan open{VisitState::New, false, 1, false, -1, 0};
    const VisitPlan done{VisitState::Discharged, false, 1, false, -1, 0};
    for (int i = 0; i < 3; ++i) {
        // Last week's three discharged visits belong to list[0..2], registered at 09:15, 10:15 and
        // 11:15 under services 0 to 2.
        visit(list.at(i), opdFor(), QDateTime(today_.addDays(-7), QTime(9 + i, 15)), done, i);
    }
    for (int i = 0; i < 3; ++i) {
        // Yesterday's visits belong to list[3..5], at 10:30, 11:30 and 12:30. The first stays new,
        // so one visit of yesterday is still open.
        visit(list.at(i + 3), opdFor(), QDateTime(today_.addDays(-1), QTime(10 + i, 30)), i == 0 ? open : done, i);
    }
    // An earlier confinement with discharge instructions.
    const Patient &p = list.at(0);
    // The confinement starts 60 days ago at 14:00 and is billed and discharged four days later.
    // results() also uses its number "00000101" for its chest x-ray.
    const QDateTime adm(today_.addDays(-60), QTime(14, 0));
    insertOne(QStringLiteral("tbPatient (IDNum, HospNum, AdmDate, DcrDate, BillingDate, RoomID, AttendingDr1, "
                             "AccountNum)"),
              {QStringLiteral("00000101"), p.hospNum, adm, adm.addDays(4), adm.addDays(4), QStringLiteral("301-A"),
               QStringLiteral("D001"), p.account});
    insertOne(QStringLiteral("tbPatientHistory (IDNum, AdmDiagnosis, FinalDiagnosis)"),
              {QStringLiteral("00000101"), QStringLiteral("COMMUNITY-ACQUIRED PNEUMONIA"),
               QStringLiteral("COMMUNITY-ACQUIRED PNEUMONIA, MODERATE RISK")});
    insertOne(QStringLiteral("tbNurseDischargeInstructions (IDNum, Instructions, TransDate, UserID)"),
              {QStringLiteral("00000101"), QStringLiteral("FOLLOW-UP AT THE OPD AFTER ONE WEEK"), adm.addDays(4),
               QStringLiteral("NURSE")});
}

// What the clinical window refuses, each on its own visit of today (the new out-patient visits
// after the two with pending requests, in visit order): a discharge notice already sent, a visit
// cleared by the emergency room, one under cash basis for pharmacy and central supply, one under
// the patient's own medicine, one cleared by the laboratory. Beside CBC (two specimens), the laboratory
// has an exam with no specimen (FA) and one whose stat rule is left open (UA).
void DemoWriter::clinicalStates()
{
    // Open visits of today are the new walk-ins: not discharged or revoked, with no ER number and
    // not billed. In IDNum order these are plans 0 to 10 of visitsOfToday(), so indexes 0 and 1
    // are the visits with pending requests, and index 2 onward is used here.
    const ResultSet open = s_.query(QStringLiteral("SELECT IDNum, HospNum FROM tbOutPatient WHERE AdmDate >= ?1 "
                                                   "AND ifnull(OPDStatus, '') = '' AND ifnull(ERNum, '') = '' "
                                                   "AND BillingDate IS NULL ORDER BY IDNum"),
                                    {QDateTime(today_, QTime(0, 0))});
    // With fewer than seven open visits, the states below have no visit to go on, so the demo is
    // refused and rolled back.
    if (open.rows.size() < 7)
        refuse(QStringLiteral("The demo needs seven open visits of today"));
    auto idOf = [&open](int i) { return open.rows.at(i).value(0).toString(); };
    auto hospOf = [&open](int i) { return open.rows.at(i).value(1).toString(); };
    // Ten minutes before now_, for every state set here.
    const QDateTime at = now_.addSecs(-600);
    insertOne(QStringLiteral("tbNurseDischargeNotice (IDnum, HospNum, TransDate, UserID, Remarks)"),
              {idOf(2), hospOf(2), at, QStringLiteral("NURSE"), QStringLiteral("MAY GO HOME")});
    // Visit 3 is cleared by the emergency room. Visit 6 is cleared by the laboratory and also has
    // an x-ray clearance row with no clear date.
    insert(QStringLiteral("tbNurseDeptClearance (IDNum, DepartmentID, ClearDate, ClearedBy)"),
           {{idOf(3), QStringLiteral("ER"), at, QStringLiteral("NURSE")},
            {idOf(6), QStringLiteral("LB"), at, QStringLiteral("NURSE")},
            {idOf(6), QStringLiteral("XR"), QVariant(), QStringLiteral("NURSE")}});
    // Puts visit 4 on cash basis for pharmacy and central supply by clearing both flags.
    s_.exec(QStringLiteral("UPDATE tbOutPatient SET OkeyPH = 0, OkeyCS = 0 WHERE IDNum = ?1"), {idOf(4)});
    // Visit 5 uses the patient's own medicine (PatientsMed 1) and a soft diet.
    insertOne(QStringLiteral("tbPatient2 (IDNum, DietID, PatientsMed, OkeyOB, transplantID, dialysisID)"),
              {idOf(5), QStringLiteral("SOFT"), 1, 0, QStringLiteral("1"), QStringLiteral("2")});
    // Removing FA's only specimen link leaves that exam with no specimen; UA's stat value is then
    // set to NULL.
    s_.exec(QStringLiteral("DELETE FROM tbcoLabSpecimenExam WHERE LabExamID = 'FA'"));
    s_.exec(QStringLiteral("UPDATE tbcoLabExam SET stat = NULL WHERE LabExamID = 'UA'"));
}

// Results of the departments: the first open visit of today has a result of every department
// (the laboratory over three days), the earlier confinement its chest x-ray, and one visit in
// ten of the history about ten laboratory results. The values follow from the visit's number,
// so the rest of the demo is drawn as before.
void DemoWriter::results()
{
    // The same filter as clinicalStates() with LIMIT 1 gives the visit of the pending requests,
    // which gets a result from every department.
    const ResultSet open = s_.query(QStringLiteral("SELECT IDNum FROM tbOutPatient WHERE AdmDate >= ?1 "
                                                   "AND ifnull(OPDStatus, '') = '' AND ifnull(ERNum, '') = '' "
                                                   "AND BillingDate IS NULL ORDER BY IDNum LIMIT 1"),
                                    {QDateTime(today_, QTime(0, 0))});
    if (!open.rows.isEmpty()) {
        const QString id = open.rows.first().value(0).toString();
        const QDateTime at = now_.addSecs(-3600);
        const struct { const char *code, *name, *section, *normal; double base; } lab[] = {
            {"FBS", "FASTING BLOOD SUGAR", "BLOOD CHEMISTRY", "3.9-6.1", 5.2},
            {"CREA", "CREATININE", "BLOOD CHEMISTRY", "53-115", 88},
            {"HGB", "HEMOGLOBIN", "HEMATOLOGY", "120-160", 131},
            {"UA", "URINALYSIS", "CLINICAL MICROSCOPY", "", 0},
        };
        QList<QVariantList> rows;
        // Three days of laboratory results, the middle day with only FBS and CREA: 4 + 2 + 4 = 10
        // rows. Day d has request number 2 + d, reference 100 + d and value base + 0.4 d, so FBS
        // reads 5.2, 5.6 and 6; urinalysis reads "NORMAL".
        for (int day = 0; day < 3; ++day)
            for (int i = 0; i < int(std::size(lab)); ++i)
                if (day != 1 || i < 2)
                    rows.append({id, QStringLiteral("%1").arg(2 + day), QString::fromLatin1(lab[i].code),
                                 QString::fromLatin1(lab[i].name), QString::fromLatin1(lab[i].section),
                                 at.addDays(day - 2).addSecs(i * 60),
                                 i == 3 ? QStringLiteral("NORMAL") : QString::number(lab[i].base + day * 0.4),
                                 QString::fromLatin1(lab[i].normal), QStringLiteral("%1").arg(100 + day)});
        // Result dates run from two days before the hour-old moment up to that moment, one minute
        // apart per exam.
        insert(QStringLiteral("tbLabResult (IDNum, RequestNum, LabExamID, ExamName, SectionName, ResultDate, Result, "
                              "NormalValue, Reference)"),
               rows);
        // One x-ray, one ultrasound and one CT result, with request times 1800, 1700 and 1600
        // seconds before the result time.
        insert(QStringLiteral("tbImagingResult (IDNum, Kind, TransNum, Examination, TransDate, ResultDate, RadiologistID, "
                              "Radiologist, Interpretation, FileNum, RoomID, XraySectionID, Remarks)"),
               {{id, QStringLiteral("XR"), QStringLiteral("1"), QStringLiteral("CHEST PA"), at.addSecs(-1800), at,
                 QStringLiteral("D002"), QStringLiteral("DR. RAMOS"),
                 QStringLiteral("The patient's lungs are clear. Heart is not enlarged."), QStringLiteral("X-0001"),
                 QStringLiteral("XR1"), QStringLiteral("GEN"), QStringLiteral("For the doctor's review")},
                {id, QStringLiteral("US"), QStringLiteral("1"), QStringLiteral("WHOLE ABDOMEN"), at.addSecs(-1700), at,
                 QStringLiteral("D002"), QStringLiteral("DR. RAMOS"), QStringLiteral("Normal liver, gallbladder and kidneys."),
                 QStringLiteral("U-0001"), QStringLiteral("US1"), QStringLiteral("GEN"), QString()},
                {id, QStringLiteral("CT"), QStringLiteral("1"), QStringLiteral("CT CHEST"), at.addSecs(-1600), at,
                 QStringLiteral("D002"), QStringLiteral("DR. RAMOS"), QStringLiteral("No mass or effusion."),
                 QStringLiteral("C-0001"), QStringLiteral("CT1"), QStringLiteral("GEN"), QString()}});
        insertOne(QStringLiteral("tbHeartResult (IDNum, TransNum, Examination, ResultDate, Form, AttendingDr, Cardiologist, "
                                 "Interpretation)"),
                  {id, QStringLiteral("1"), QStringLiteral("2D ECHO"), at, QStringLiteral("A"), QStringLiteral("D001"),
                   QStringLiteral("D003"), QStringLiteral("Normal left ventricular size and function.")});
        insertOne(QStringLiteral("tbRehabResult (IDNum, RefNum, RequestNum, ResultDate, Result, InitialEvaluation, Endorsement)"),
                  {id, QStringLiteral("R-1"), QStringLiteral("2"), at, QStringLiteral("IMPROVED RANGE OF MOTION"),
                   QStringLiteral("LOW BACK PAIN"), QStringLiteral("HOME EXERCISES")});
    }
    // The confinement's chest x-ray, read two hours after its admission time.
    insertOne(QStringLiteral("tbImagingResult (IDNum, Kind, TransNum, Examination, ResultDate, Radiologist, Interpretation)"),
              {QStringLiteral("00000101"), QStringLiteral("XR"), QStringLiteral("2"), QStringLiteral("CHEST PA"),
               QDateTime(today_.addDays(-60), QTime(16, 0)), QStringLiteral("DR. RAMOS"),
               QStringLiteral("Right lower lobe infiltrates.")});
    // One history visit in ten: ten laboratory results an hour after the registration.
    s_.exec(QStringLiteral(
        "INSERT INTO tbLabResult (IDNum, RequestNum, LabExamID, ExamName, SectionName, ResultDate, Result, NormalValue, Reference) "
        "SELECT o.IDNum, o.rowid, e.code, e.name, e.section, strftime('%Y-%m-%d %H:%M:%S.000', o.AdmDate, '+' || (60 + e.n) || ' minutes'), "
        "CAST(e.base + (o.rowid % 7) * 0.3 AS TEXT), e.normal, 'S' || o.rowid "
        "FROM tbOutPatient o, (SELECT 0 n, 'FBS' code, 'FASTING BLOOD SUGAR' name, 'BLOOD CHEMISTRY' section, 4.5 base, '3.9-6.1' normal "
        "UNION ALL SELECT 1, 'CREA', 'CREATININE', 'BLOOD CHEMISTRY', 70, '53-115' "
        "UNION ALL SELECT 2, 'BUN', 'BLOOD UREA NITROGEN', 'BLOOD CHEMISTRY', 4, '2.5-6.4' "
        "UNION ALL SELECT 3, 'CHOL', 'CHOLESTEROL', 'BLOOD CHEMISTRY', 4.8, '0-5.2' "
        "UNION ALL SELECT 4, 'SGPT', 'SGPT', 'BLOOD CHEMISTRY', 20, '0-40' "
        "UNION ALL SELECT 5, 'HGB', 'HEMOGLOBIN', 'HEMATOLOGY', 130, '120-160' "
        "UNION ALL SELECT 6, 'HCT', 'HEMATOCRIT', 'HEMATOLOGY', 0.4, '0.37-0.47' "
        "UNION ALL SELECT 7, 'WBC', 'WHITE BLOOD CELLS', 'HEMATOLOGY', 7, '5-10' "
        "UNION ALL SELECT 8, 'PLT', 'PLATELETS', 'HEMATOLOGY', 250, '150-400' "
        "UNION ALL SELECT 9, 'UA', 'URINALYSIS', 'CLINICAL MICROSCOPY', 1, '') e "
        "WHERE o.rowid % 10 = 0 AND o.AdmDate < ?1"),
        {QDateTime(today_.addDays(-7), QTime(0, 0))});
}

// Past visits in bulk, through prepared statements on the server's handle: the patients first,
// then the visits in registration order, most of them discharged.
void DemoWriter::history()
{
    // Nothing is written for zero visits, which gives the plain demo.
    const qint64 visits = o_.historyVisits;
    if (visits <= 0)
        return;
    sqlite3 *db = s_.handle();
    // The statement goes into a unique_ptr that calls sqlite3_finalize, so every prepared
    // statement is released even when a later step throws.
    auto prepare = [&](const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw ServerError(errors::Internal, QStringLiteral("Demo history: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>(stmt, sqlite3_finalize);
    };
    // Any result other than SQLITE_DONE throws with SQLite's message. sqlite3_reset() keeps the
    // bindings, so each row below binds every parameter again.
    auto step = [&](sqlite3_stmt *stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw ServerError(errors::Internal, QStringLiteral("Demo history: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_reset(stmt);
    };
    auto bindText = [](sqlite3_stmt *stmt, int i, const QByteArray &v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as stamp()'s result
        // can be bound directly.
        sqlite3_bind_text(stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };

    // The secondary indexes of the two big tables are dropped for the load and built again
    // afterwards: sorting once is far cheaper than a million random index insertions.
    struct Index {
        QString name, sql;
    };
    QList<Index> indexes;
    {
        // Indexes with NULL sql are the automatic ones behind UNIQUE and PRIMARY KEY constraints,
        // which cannot be dropped. Only the named ones are dropped, and they are rebuilt later
        // from their saved SQL.
        const ResultSet rs = s_.query(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
            "AND tbl_name IN ('tbOutPatient', 'tbMaster', 'tbNurseLogBook', 'tbNurseCommunicationFile')"));
        for (const QVariantList &row : rs.rows)
            indexes.append({row.value(0).toString(), row.value(1).toString()});
        for (const Index &ix : indexes)
            s_.exec(QStringLiteral("DROP INDEX \"%1\"").arg(ix.name));
    }
    // A negative cache size is in KiB: 65536 KiB (64 MiB) for the load. It goes back to -2000 at
    // the end.
    s_.exec(QStringLiteral("PRAGMA cache_size = -65536"));

    // About one patient for every four visits, at least a thousand.
    const qint64 patientCount = std::max<qint64>(1000, visits / 4);
    // run() leaves lastHosp_ at 60, so history patients start at number 61. There are at least
    // 1000 of them, or a quarter of the visits: 100000 visits give 25000 patients.
    const qint64 firstPatient = lastHosp_ + 1;
    const SurnameDraw draw(int(historySurnames().size()));
    // With fewSurnames the short demo list is used; otherwise the long-tailed draw runs over the
    // 5000 history surnames.
    auto surname = [&]() -> QByteArray {
        if (o_.fewSurnames)
            return kLastNames[rng_.bounded(int(std::size(kLastNames)))];
        return historySurnames().at(draw(rng_));
    };
    {
        // ?1 is bound once and used for both HospNum and AccountNum, so every history patient pays
        // on their own account.
        auto ins = prepare("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, "
                           "Age, AccountNum, FileNum, CardNumber, Town, Province, ZipCode) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?1, ?8, ?9, ?10, ?11, ?12)");
        sqlite3_stmt *st = ins.get();
        struct Named {
            QByteArray last, first;
            QDate birth;
            bool female;
        };
        QList<Named> named;
        named.reserve(patientCount);
        for (qint64 i = 0; i < patientCount; ++i) {
            const qint64 number = firstPatient + i;
            bool female = rng_.bounded(2);
            QDate birth = today_.addDays(-qint64(rng_.bounded(1, 85 * 365)));
            const QByteArray hospNum = paddedNumber("", number, "");
            // One patient in two hundred registered twice (the same name and birth date under a
            // second hospital number), as the duplicate-records report finds in a real register.
            QByteArray last = surname();
            QByteArray given = female ? kFemaleNames[rng_.bounded(int(std::size(kFemaleNames)))]
                                      : kMaleNames[rng_.bounded(int(std::size(kMaleNames)))];
            // Never on the first patient, so there is always an earlier one to copy. The copy
            // takes name, birth date and sex, while the middle name, card and address below are
            // drawn anew.
            if (i > 0 && rng_.bounded(200) == 0) {
                const Named &twin = named.at(rng_.bounded(quint32(named.size())));
                last = twin.last;
                given = twin.first;
                birth = twin.birth;
                female = twin.female;
            }
            named.append({last, given, birth, female});
            bindText(st, 1, hospNum);
            bindText(st, 2, last);
            bindText(st, 3, given);
            bindText(st, 4, surname());
            bindText(st, 5, female ? "F" : "M");
            bindText(st, 6, stamp(birth, 0));
            bindText(st, 7, ageText(birth, today_).toUtf8());
            // "OP-" plus the last six digits: patient 61 gets "OP-000061".
            bindText(st, 8, "OP-" + hospNum.right(6));
            // One patient in four has a card numbered as in the small register: patient 61 gets
            // "880000000061".
            if (rng_.bounded(4) == 0)
                bindText(st, 9, paddedNumber("8800", number, ""));
            else
                sqlite3_bind_null(st, 9);
            // One patient in ten has no address: town and province are bound NULL, and the zip
            // code is bound from an empty byte array.
            const int a = rng_.bounded(10) == 0 ? -1 : int(rng_.bounded(int(std::size(kAddresses))));
            if (a >= 0) {
                bindText(st, 10, kAddresses[a].town);
                bindText(st, 11, kAddresses[a].province);
                bindText(st, 12, kAddresses[a].zip);
            } else {
                sqlite3_bind_null(st, 10);
                sqlite3_bind_null(st, 11);
                bindText(st, 12, QByteArray());
            }
            step(st);
        }
        // lastHosp_ then holds the last number used, which counters() stores.
        lastHosp_ += patientCount;
    }

    // About 700 visits a day, ending the day before the demo's visits of last week.
    const qint64 days = std::max<qint64>(1, (visits + 699) / 700);
    // Roughly 700 visits a day: 100000 visits take 143 days and first is today - 150, so the last
    // history day is today - 8, the day before last week's demo visits.
    const QDate first = today_.addDays(-8 - days + 1);
    auto ins = prepare("INSERT INTO tbOutPatient (IDNum, HospNum, AdmDate, ExpirationDate, BillingDate, "
                       "DcrDate, OPDStatus, ERNum, ServiceID1, ServiceID2, DoctorID1, UserID, AccountNum, Age, "
                       "OPClassification, PatientType, RoomID) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?2, ?13, ?14, 'O', 'ER/OPD')");
    sqlite3_stmt *st = ins.get();
    // About three clinical requests a visit, sent as one batch half an hour after registration:
    // processed by the department on a discharged visit, still pending on one never closed.
    auto insLog = prepare("INSERT INTO tbNurseLogBook (Hospnum, idnum, PatientType, ItemID, RevenueID, SectionID, "
                          "Description, Amount, Quantity, Requestdate, DoctorID, UserID, StationID, Stat, SpecimenID, "
                          "TransNum, RequestNum, RecordStatus, ProcessDate, ProcessBy) "
                          "VALUES (?1, ?2, 'O', ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, 'OPD', 'N', ?11, ?12, ?13, ?14, ?15, ?16)");
    auto insComm = prepare("INSERT INTO tbNurseCommunicationFile (Hospnum, idnum, ItemID, RevenueID, Description, Amount, "
                           "Quantity, RequestDate, RequestNum, UserID, RecordStatus, ProcessDate, ResultDate) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8, ?9, ?10, ?11, ?12)");
    // Every exam but the doctor's fee can be requested: 50 of the 51 exams.
    QList<int> requestable;
    for (int e = 0; e < int(std::size(kExams)); ++e)
        if (QByteArray(kExams[e].department) != "MD")
            requestable << e;
    // perDay times days covers every visit, so the day index stays below days: 100000 visits over
    // 143 days gives 700 a day.
    const qint64 perDay = (visits + days - 1) / days;
    for (qint64 i = 0; i < visits; ++i) {
        const qint64 day = i / perDay;
        const qint64 within = i % perDay;
        // Registrations from 07:00 to 19:00, in number order.
        const QDate admDay = first.addDays(day);
        // Registration times run from 07:00 to just before 19:00; the 350th visit of a 700-visit
        // day is at 13:00.
        const int admSeconds = 7 * 3600 + int(within * 12 * 3600 / perDay);
        // Each visit picks any history patient, so one patient may have several visits.
        const qint64 patient = firstPatient + qint64(rng_.bounded(quint32(patientCount)));
        const int service = int(rng_.bounded(10));
        // Of every 1000 rolls, 0–14 revoke the visit, 15–44 make it an emergency visit and 995–999
        // leave it open. Service index 9 is an emergency visit whatever the roll.
        const int roll = int(rng_.bounded(1000));
        const bool revoked = roll < 15;
        const bool er = service == 9 || (roll >= 15 && roll < 45);
        const bool open = roll >= 995;   // a few visits never closed
        // History visits are numbered from 1 upward, before the earlier and today's visits, so
        // visit numbers rise with the registration date.
        bindText(st, 1, paddedNumber("", ++lastOpd_, "B"));
        bindText(st, 2, paddedNumber("", patient, ""));
        bindText(st, 3, stamp(admDay, admSeconds));
        bindText(st, 4, stamp(admDay.addDays(1), 24 * 3600 - 1));
        // Revoked and open visits have no billing or discharge time. The others are billed 1–2
        // hours and discharged 2–3 hours after registration, always before 22:00.
        if (revoked || open) {
            sqlite3_bind_null(st, 5);
            sqlite3_bind_null(st, 6);
        } else {
            // Billed and discharged the same evening at the latest.
            bindText(st, 5, stamp(admDay, admSeconds + 3600 + int(rng_.bounded(3600))));
            bindText(st, 6, stamp(admDay, admSeconds + 7200 + int(rng_.bounded(3600))));
        }
        // Revoked visits get "R", open ones an empty status, and all others are discharged with
        // "E".
        bindText(st, 7, revoked ? "R" : (open ? "" : "E"));
        if (er)
            bindText(st, 8, paddedNumber("ER", ++lastErNum_, ""));
        else
            sqlite3_bind_null(st, 8);
        bindText(st, 9, kServices[service].id);
        // One visit in eight has a second service, drawn from indexes 0 to 8.
        if (rng_.bounded(8) == 0)
            bindText(st, 10, kServices[rng_.bounded(9)].id);
        else
            sqlite3_bind_null(st, 10);
        bindText(st, 11, kDoctors[kServiceDoctor[service]].id);
        // The user alternates with the visit's place in its day, and the requests below use the
        // same user.
        bindText(st, 12, (within & 1) ? "NURSE" : "ADMIN");
        bindText(st, 13, QByteArray::number(rng_.bounded(1, 85)));
        // Only closed visits get a classification, drawn from 0 to 12.
        if (revoked || open)
            sqlite3_bind_null(st, 14);
        else
            bindText(st, 14, QByteArray::number(rng_.bounded(13)));
        step(st);
        // Revoked visits get no requests.
        if (revoked)
            continue;
        const QByteArray idNum = paddedNumber("", lastOpd_, "B");
        const QByteArray hospNum = paddedNumber("", patient, "");
        const QByteArray requested = stamp(admDay, admSeconds + 1800);
        const QByteArray processed = stamp(admDay, admSeconds + 3000);
        const QByteArray user = (within & 1) ? "NURSE" : "ADMIN";
        // Two to four requests, sent together under one batch number.
        const int count = 2 + int(rng_.bounded(3));   // 2 to 4, three on average
        ++lastTrans_;
        int first = int(rng_.bounded(quint32(requestable.size())));
        for (int k = 0; k < count; ++k) {
            // Exams are taken 7 apart in the 50-exam list, starting from a random one. Since 7 and
            // 50 share no factor, the up to four exams of a batch are all different.
            const Exam &e = kExams[requestable.at((first + k * 7) % requestable.size())];
            const QByteArray requestNum = QByteArray::number(++lastRequest_);
            // Requests are priced at the exam's class A rate.
            const double amount = e.rate;
            sqlite3_stmt *l = insLog.get();
            bindText(l, 1, hospNum);
            bindText(l, 2, idNum);
            bindText(l, 3, e.id);
            bindText(l, 4, e.department);
            if (e.labSection)
                bindText(l, 5, e.labSection);
            else
                sqlite3_bind_null(l, 5);
            bindText(l, 6, e.name);
            sqlite3_bind_double(l, 7, amount);
            bindText(l, 8, requested);
            bindText(l, 9, kDoctors[kServiceDoctor[service]].id);
            bindText(l, 10, user);
            // An exam without a specimen is written with "0".
            bindText(l, 11, e.specimen ? QByteArray(e.specimen) : QByteArray("0"));
            sqlite3_bind_int64(l, 12, lastTrans_);
            bindText(l, 13, requestNum);
            // An open visit's requests stay pending (" ") with no process date. The others are
            // processed ("P") 50 minutes after registration, by the exam's department.
            if (open) {
                bindText(l, 14, " ");
                sqlite3_bind_null(l, 15);
                sqlite3_bind_null(l, 16);
            } else {
                bindText(l, 14, "P");
                bindText(l, 15, processed);
                bindText(l, 16, e.department);
            }
            step(l);
            sqlite3_stmt *c = insComm.get();
            bindText(c, 1, hospNum);
            bindText(c, 2, idNum);
            bindText(c, 3, e.id);
            bindText(c, 4, e.department);
            bindText(c, 5, e.name);
            sqlite3_bind_double(c, 6, amount);
            bindText(c, 7, requested);
            bindText(c, 8, requestNum);
            bindText(c, 9, user);
            if (open) {
                sqlite3_bind_null(c, 10);
                sqlite3_bind_null(c, 11);
                sqlite3_bind_null(c, 12);
            } else {
                bindText(c, 10, "P");
                bindText(c, 11, processed);
                // The communication file also gets a result date 90 minutes after registration.
                bindText(c, 12, stamp(admDay, admSeconds + 5400));
            }
            step(c);
        }
    }

    // The dropped indexes are rebuilt from their saved statements once all rows are in.
    for (const Index &ix : indexes)
        s_.exec(ix.sql);
    s_.exec(QStringLiteral("PRAGMA cache_size = -2000"));
}

void DemoWriter::counters()
{
    // ChargeSlip and AssessmentNum are written one above the last number used. TransNum,
    // LastOPDNum, LastHospNum and RequestNum get the last number itself.
    s_.exec(QStringLiteral("UPDATE tbOPDChargeSlip SET ChargeSlip = ?1, Counter = 0"), {lastSlip_ + 1});
    s_.exec(QStringLiteral("UPDATE tbAdmLastNumber SET TransNum = ?1, LastOPDNum = ?2, LastHospNum = ?3"),
            {lastTrans_, lastOpd_, lastHosp_});
    s_.exec(QStringLiteral("UPDATE tbAssessmentNum SET AssessmentNum = ?1, CMAdvisenum = 1"), {lastAssessment_ + 1});
    s_.exec(QStringLiteral("UPDATE tbNurseLastNumber SET RequestNum = ?1, ReferenceNum = 1"), {lastRequest_});
}

void DemoWriter::writeSettingsFile()
{
    // The key and seed go into station.ini in the store's folder, under [Security].
    QSettings ini(QDir(s_.folder()).filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Security"));
    ini.setValue(QStringLiteral("CipherKey"), o_.cipherKey);
    ini.setValue(QStringLiteral("CipherSeed"), o_.cipherSeed);
    ini.endGroup();
    ini.sync();
    // A failed write or a failed restriction refuses the demo, so run() rolls the store back.
    if (ini.status() != QSettings::NoError)
        refuse(QStringLiteral("Cannot write %1").arg(ini.fileName()));
    // The cipher's key and seed are for the station's user (or the site's shared group) only.
    if (!db::files::restrictFile(ini.fileName()))
        refuse(QStringLiteral("Cannot make %1 private").arg(ini.fileName()));
}

void DemoWriter::run()
{
    // The checks come before any write: a key of exactly 13 upper-case letters, a seed from 0 to
    // 254, and a history size of at least zero.
    static const QRegularExpression keyPattern(QStringLiteral("^[A-Z]{13}$"));
    if (!keyPattern.match(o_.cipherKey).hasMatch())
        refuse(QStringLiteral("The demo's cipher key must be 13 upper-case letters"));
    if (o_.cipherSeed < 0 || o_.cipherSeed > 254)
        refuse(QStringLiteral("The demo's cipher seed must be a whole number from 0 to 254"));
    if (o_.historyVisits < 0)
        refuse(QStringLiteral("The number of history visits cannot be negative"));

    // A long history is loaded with a rollback journal: the new pages go straight into the file
    // instead of through the write-ahead log. The folder is new, so no other station has it open.
    const bool bulk = o_.historyVisits > 0;
    // The journal mode is changed before the transaction begins and set back to WAL after the
    // commit or rollback, because SQLite switches into or out of WAL only outside a transaction.
    if (bulk)
        s_.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    // The whole demo is one transaction of the one store: a kill at any moment leaves all of it
    // or none. The settings file is written before the commit: a folder with the file and no
    // demo is an empty one, and making the demo again writes the file again.
    s_.beginTransaction();
    try {
        // Looked at inside the transaction: two programs making the demo at once make one.
        const ResultSet existing = s_.query(QStringLiteral(
            "SELECT (SELECT count(*) FROM tbHospitalInfo) + (SELECT count(*) FROM tbOutPatient) "
            "+ (SELECT count(*) FROM tbPasswordMain) + (SELECT count(*) FROM tbMaster)"));
        // A row in any of the hospital, visit, user or patient tables refuses the demo.
        if (!existing.rows.isEmpty() && existing.rows.first().value(0).toLongLong() > 0)
            refuse(QStringLiteral("The databases in %1 already hold data; the demo is written only into new ones")
                       .arg(s_.folder()));
        hospital();
        masterFiles();
        stock();
        if (bulk)
            stockMaster();
        holidays();
        users();
        // Past visits first, so that visit numbers rise with the registration date.
        lastHosp_ = 0;
        // The demo's 60 patients get numbers 1 to 60, and lastHosp_ is set to 60 so that the
        // history's patients follow them.
        const QList<Patient> people = makePatients(60, 1);
        lastHosp_ = people.size();
        patients(people);
        // Visit numbers restart at 1 with the history, so history, earlier and today's visits are
        // numbered in registration order.
        lastOpd_ = 0;
        history();
        // Both steps get the patients from the seventh on, so the first six are in the register
        // without visits. Of the remaining 54, visitsOfToday() uses 24.
        earlierVisits(people.mid(6));
        visitsOfToday(people.mid(6));
        // These steps read today's visits back from the store, so they must follow
        // visitsOfToday(). cashAssessments() and packagesAndCreditMemos() also need the assessment
        // written there.
        clinicalStates();
        chargeRateSources();
        cashAssessments();
        results();
        // counters() writes CMAdvisenum = 1, and packagesAndCreditMemos() then rewrites the
        // assessment and credit-memo numbers it used; this order keeps the later values.
        counters();
        packagesAndCreditMemos();
        // The query planner's statistics of the filled tables (sqlite_stat1): without them SQLite
        // guesses ten rows for any key, and on a long history it would look up every visit of a
        // service by its index before keeping the few not discharged, instead of walking the
        // visits not discharged.
        s_.exec(QStringLiteral("ANALYZE"));
        writeSettingsFile();
        s_.commitTransaction();
    } catch (...) {
        // Rolls back only while the transaction is still open, and restores the journal mode
        // before the error travels on.
        if (s_.inTransaction())
            s_.rollbackTransaction();
        if (bulk)
            s_.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        throw;
    }
    if (bulk)
        s_.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

// Every rate source of the charge grid on a visit of today: the HMO visits (HMO001 at rate H,
// HMO002 at SA), the specialised company (CO001, agreed rates for CBC and CXRPA), the veterans'
// account (VA001, rates for CBC and one medicine only: its other items are priced 0 and refused
// at save) already pay visits of today. The eighth visit of today is a Veldana visit, priced at
// RateF, and the hospital prices Veldana visits. Holidays and the weekend windows are in the
// holidays and the OPD settings.
void DemoWriter::chargeRateSources()
{
    // Turns the hospital flag on, after hospital() wrote it as 0.
    s_.exec(QStringLiteral("UPDATE tbHospitalInfo SET isAllowVeldana = 1"));
    // OFFSET 7 picks the eighth visit of today by number, which is plan 7 of visitsOfToday(): a
    // new walk-in without vitals.
    const ResultSet today = s_.query(QStringLiteral("SELECT IDNum FROM tbOutPatient WHERE AdmDate >= ?1 ORDER BY IDNum LIMIT 1 OFFSET 7"),
                                     {toStorageText(QDateTime(today_, QTime(0, 0)))});
    if (!today.rows.isEmpty())
        s_.exec(QStringLiteral("UPDATE tbOutPatient SET Veldana = 1 WHERE IDNum = ?1"), {today.rows.first().value(0)});
    // CO001 gets an agreed FBS rate of 0, beside its CBC and CXRPA rates.
    s_.exec(QStringLiteral("INSERT INTO tbCoCompanyRates (AccountNum, RevenueID, ItemID, RateA, VARate) "
                           "VALUES ('CO001', 'LB', 'FBS', 0, NULL)"));
    // The packages of the package department, charged as one line each (their stock components
    // are in tbCoPackageItems).
    s_.exec(QStringLiteral("INSERT INTO tbcootherrevenue (otherRevenueid, otherRevenue, othersectionid, Amount, Status) "
                           "VALUES ('EXEC01', 'EXECUTIVE CHECK-UP PACKAGE', 'PK', 2000, 'A'), "
                           "('PREEMP', 'PRE-EMPLOYMENT PACKAGE', 'PK', 700, 'A')"));
}

// Cash assessments in each state on the visit that has the pending one (OP1): a paid one (OR
// number and payment date) and a revoked one, so that the status window shows all three.
void DemoWriter::cashAssessments()
{
    // The first assessment line by LineID is the unpaid one that visitsOfToday() wrote, so the new
    // lines go to the same visit and patient.
    const ResultSet pending = s_.query(QStringLiteral(
        "SELECT Idnum, HospNum, PatientName, TransDate FROM tbcashassessment ORDER BY LineID LIMIT 1"));
    if (pending.rows.isEmpty())
        return;
    const QVariantList &p = pending.rows.first();
    const QString columns = QStringLiteral(
        "tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, ItemID, Quantity, Amount, "
        "DoctorID, UserID, TransDate, RecordStatus, ORNumber, PaymentDate, RevokedBy, RevokedDate)");
    // The earlier of ten minutes ago and 09:00 today: at 14:00 this is 09:00, and at 08:30 it is
    // 08:20.
    const QDateTime at = std::min(now_.addSecs(-600), QDateTime(today_, QTime(8, 0)).addSecs(3600));
    const QString paid = QStringLiteral("OP%1").arg(++lastAssessment_);
    // The paid assessment: "P", with an OR number and a payment five minutes later.
    insert(columns, {{paid, QStringLiteral("OP"), p.at(0), p.at(1), p.at(2), QStringLiteral("XR"), QStringLiteral("CXRPA"), 1,
                      350.0, QStringLiteral("D001"), QStringLiteral("NURSE"), at, QStringLiteral("P"),
                      QStringLiteral("OR000101"), at.addSecs(300), QVariant(), QVariant()}});
    const QString revoked = QStringLiteral("OP%1").arg(++lastAssessment_);
    // The revoked assessment: "R" one minute later, revoked by ADMIN after two minutes, with no OR
    // number.
    insert(columns, {{revoked, QStringLiteral("OP"), p.at(0), p.at(1), p.at(2), QStringLiteral("LB"), QStringLiteral("CBC"), 1,
                      250.0, QStringLiteral("D001"), QStringLiteral("NURSE"), at.addSecs(60), QStringLiteral("R"), QVariant(),
                      QVariant(), QStringLiteral("ADMIN"), at.addSecs(120)}});
}

// The twelve-item package (multi-unit medicine and supply lines among its items) and a paid
// assessment with credit memos: one line processed by the cashier, one pending, two open.
void DemoWriter::packagesAndCreditMemos()
{
    // The package amount equals the sum of its twelve lines: 250 + 120 + 100 + 150 + 180 + 900 +
    // 350 + 400 + 1800 + 2200 + 20 + 50 = 6520.
    insert(QStringLiteral("tbCoAdmPackage (PackageID, Description, Amount, PackageType, Status)"),
           {{QStringLiteral("OPD04"), QStringLiteral("EXECUTIVE OPD CHECK-UP"), 6520.0, 10, QStringLiteral("A")}});
    const QString items = QStringLiteral("tbCoAdmPackage_Items (PackageID, RevenueID, ExamID, Description, Quantity, Amount, "
                                         "LocationID, SpecimenID, LabSectionID)");
    struct Item { const char *dept, *code, *name; int quantity; double amount; const char *location, *specimen, *section; };
    static const Item kItems[] = {
        {"LB", "CBC", "COMPLETE BLOOD COUNT", 1, 250, nullptr, "BLD", "H"},
        {"LB", "UA", "URINALYSIS", 1, 120, nullptr, "URN", "C"},
        {"LB", "FA", "FECALYSIS", 1, 100, nullptr, "STL", "C"},
        {"LB", "FBS", "FASTING BLOOD SUGAR", 1, 150, nullptr, "SER", "2"},
        {"LB", "CREA", "CREATININE", 1, 180, nullptr, "SER", "2"},
        {"LB", "LIPID", "LIPID PROFILE", 1, 900, nullptr, "SER", "2"},
        {"XR", "CXRPA", "CHEST PA", 1, 350, nullptr, nullptr, nullptr},
        {"HS", "ECG", "ELECTROCARDIOGRAM", 1, 400, nullptr, nullptr, nullptr},
        {"US", "WAB", "WHOLE ABDOMEN ULTRASOUND", 1, 1800, nullptr, nullptr, nullptr},
        {"HS", "2DECHO", "2D ECHOCARDIOGRAPHY", 1, 2200, nullptr, nullptr, nullptr},
        {"PH", "PH0008", "OMEPRAZOLE 20MG CAP", 3, 20, "20", nullptr, nullptr},
        {"CS", "CS0001", "DISPOSABLE SYRINGE 3CC", 3, 50, "21", nullptr, nullptr},
    };
    QList<QVariantList> rows;
    for (const Item &i : kItems)
        rows.append({QStringLiteral("OPD04"), text(i.dept), text(i.code), text(i.name), i.quantity, i.amount,
                     textOrNull(i.location), textOrNull(i.specimen), textOrNull(i.section)});
    insert(items, rows);

    const ResultSet visit = s_.query(QStringLiteral(
        "SELECT Idnum, HospNum, PatientName FROM tbcashassessment ORDER BY LineID LIMIT 1"));
    if (visit.rows.isEmpty())
        return;
    const QVariantList &p = visit.rows.first();
    // The earlier of fifteen minutes ago and 08:50 today.
    const QDateTime at = std::min(now_.addSecs(-900), QDateTime(today_, QTime(8, 0)).addSecs(3000));
    const QString paid = QStringLiteral("OP%1").arg(++lastAssessment_);
    const QString columns = QStringLiteral(
        "tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, ItemID, Quantity, Amount, "
        "DoctorID, UserID, TransDate, RecordStatus, ORNumber, PaymentDate)");
    struct Line { const char *dept, *item; double quantity, amount; };
    // Four lines on one paid assessment, the last a multi-unit medicine line.
    static const Line kLines[] = {{"XR", "KNEE", 1, 500}, {"LB", "CBC", 1, 250}, {"LB", "FBS", 1, 150}, {"PH", "PH0001", 10, 35}};
    rows.clear();
    for (const Line &l : kLines)
        rows.append({paid, QStringLiteral("OP"), p.at(0), p.at(1), p.at(2), text(l.dept), text(l.item), l.quantity, l.amount,
                     QStringLiteral("D001"), QStringLiteral("NURSE"), at, QStringLiteral("P"), QStringLiteral("OR000102"),
                     at.addSecs(240)});
    insert(columns, rows);
    // The first two lines of the new assessment by LineID, the knee x-ray and the CBC, get credit
    // memos.
    const ResultSet lines = s_.query(QStringLiteral("SELECT LineID, RevenueID, ItemID, Quantity, Amount FROM tbcashassessment "
                                                    "WHERE AssessNum = ?1 ORDER BY LineID LIMIT 2"), {paid});
    rows.clear();
    for (int i = 0; i < lines.rows.size(); ++i) {
        const QVariantList &l = lines.rows.at(i);
        // Memo OP1 goes on the first line and OP2 on the second, each with the line's amount,
        // quantity and amount again. StatusValue holds the payment date as "MM/dd/yyyy" text, and
        // Status is "1" then "2".
        rows.append({QStringLiteral("OP%1").arg(i + 1), paid, l.at(0), l.at(1), l.at(2), p.at(2), at.addSecs(240).toString(QStringLiteral("MM/dd/yyyy")),
                     l.at(4), l.at(3), l.at(4), i == 0 ? QStringLiteral("1") : QStringLiteral("2"), QStringLiteral("NURSE"), at.addSecs(600)});
    }
    insert(QStringLiteral("tbCashCMAdvise (AdviseNum, AssessNum, AssessLineID, RevenueID, ItemID, PatientName, StatusValue, "
                          "UnitAmount, Quantity, Amount, Status, UserID, TransDate)"),
           rows);
    // Rewrites the counters after counters() ran: the next assessment number, and, with two memos,
    // a credit-memo counter of 3.
    s_.exec(QStringLiteral("UPDATE tbAssessmentNum SET AssessmentNum = ?1, CMAdvisenum = ?2"), {lastAssessment_ + 1, int(rows.size()) + 1});
}

} // namespace

void createDemo(EmbeddedServer &server, const DemoOptions &options)
{
    // Times the whole demo, history included, for the log line below.
    QElapsedTimer timer;
    timer.start();
    DemoWriter(server, options).run();
    qCInfo(lcServer).noquote() << QStringLiteral("Demo hospital made in %1 (%2 past visits) in %3 ms")
                                      .arg(server.folder())
                                      .arg(options.historyVisits)
                                      .arg(timer.elapsed());
}

} // namespace server

