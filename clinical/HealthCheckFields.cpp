/*
 * Builds the health-check questionnaire once, as an ordered list of field descriptions, and
 * answers lookups on it by column name. build appends entries through add in the order they are
 * written, section after section, while family generates the parents' and siblings' blocks from
 * one disease list. The list lives in a function-local static, so FindHealthCheckField returns
 * pointers that stay valid for the whole program. Both predicates are lookups on that same list.
 */
#include "clinical/HealthCheckFields.h"

namespace {

using F = HealthCheckField;

// The "not examined" choice of the first four examinations is stored between CR and LF.
const QString kNotExamined = QStringLiteral("\rไม่ได้ตรวจ\n");

// Every entry passes through here. Options default to none and a cleared box to "N", so only the
// calls that pass "0" differ.
void add(QList<F>& list, const QString& section, const QString& field, F::Kind kind, const QString& caption,
         const QStringList& options = {}, const QString& cleared = QStringLiteral("N"))
{
    list.append(F{field, kind, caption, options, cleared, section});
}

// Generates two fixed boxes and one box per disease for one group of relatives. zeroWhenCleared
// names the parts whose cleared value is "0" instead of "N".
void family(QList<F>& list, const QString& who, const QString& section, const QStringList& zeroWhenCleared)
{
    static const QStringList diseases{"เบาหวาน(DM)*",
                                      "ความดันโลหิตสูง(HT)*",
                                      "โรคเกาต์(Gout)*",
                                      "โรคไตวายเรื้อรัง(CRF)*",
                                      "กล้ามเนื้อหัวใจตาย(MI)*",
                                      "อัมพาตจากเส้นเลือดสมอง(Stroke)*",
                                      "ถุงลมโป่งพอง (COPD)*",
                                      "มะเร็งทุกชนิด",
                                      "ต้อหิน",
                                      "หอบหืด/ภูมิแพ้",
                                      "โรคเรื้อน",
                                      "อื่นๆ(ตัดขา,ตาบอด)"};
    // For who "mathor" the prefix is family_mathor_, which gives columns such as family_mathor_yn
    // and family_mathor_c1.
    const QString prefix = QStringLiteral("family_") + who + QLatin1Char('_');
    const auto cleared = [&](const QString& part) {
        // contains compares whole strings, so "c1" does not match "c10" in the siblings' list.
        return zeroWhenCleared.contains(part) ? QStringLiteral("0") : QStringLiteral("N");
    };
    add(list, section, prefix + "yn", F::Check, "ไม่มีประวัติเจ็บป่วย", {}, cleared("yn"));
    add(list, section, prefix + "nk", F::Check, "ไม่ทราบ", {}, cleared("nk"));
    for (int i = 0; i < diseases.size(); ++i) {
        // Disease numbers start at 1: index 0 gives part c1, and index 11 gives c12.
        const QString part = QStringLiteral("c%1").arg(i + 1);
        add(list, section, prefix + part, F::Check, diseases[i], {}, cleared(part));
    }
}

QList<F> build()
{
    QList<F> l;
    // For parents, c2, c6 and c8 store "0" when cleared, and every other part stores "N".
    family(l, "mathor", "ประวัติการเจ็บป่วยของพ่อแม่", {"c2", "c6", "c8"});
    // For siblings, every disease part except c1 and c5 stores "0" when cleared; yn and nk still
    // store "N".
    family(l, "sistor", "ประวัติการเจ็บป่วยของพี่น้อง", {"c2", "c3", "c4", "c6", "c7", "c8", "c9", "c10", "c11", "c12"});

    const QString s1 = "1) ท่านมีอาการต่อไปนี้หรือไม่ ? ";
    const QStringList symptoms{"1.แผลที่เท้า/ตัดขา(จากเบาหวาน)",
                               "2.คลอดบุตร นน.เกิน4 กก.*",
                               "3.ดื่มน้ำบ่อยมาก",
                               "4.ปัสสาวะกลางคืน 3 ครั้งขึนไป",
                               "5.กินจุแต่ผอมลง",
                               "6.น้ำหนักลด อ่อนเพลีย",
                               "7.เป็นแผลที่ริมปากบ่อย หายยาก",
                               "8.คันตามผิวหนังและอวัยวะสืบพันธุ์",
                               "9. ตาพร่ามัวต้องเปลี่ยนแว่นตาบ่อย",
                               "10.ชาตามปลายมือปลายเท้าโดยไม่ทราบสาเหตุ",
                               "11.ปวดหรือรู้สึกขัดข้อเข่า \r\nโดยเฉพาะเวลานั่งยองๆหรือขัดสมาธิ"};
    // The eleven symptoms become person_history1_1 to person_history1_11, each a Check that clears
    // to "N".
    for (int i = 0; i < symptoms.size(); ++i)
        add(l, s1, QStringLiteral("person_history1_%1").arg(i + 1), F::Check, symptoms[i]);
    const QStringList care{"1.ปล่อยให้หายเอง", "2.รับการรักษาที่คลินิก/โรงพยาบาล", "3.ซื้อยากินเอง",
                           "4.รับการรักษาที่สถานีอนามัย/โรงพยาบาลของรัฐ", "5.ใช้สมุนไพร/แพทย์ทางเลือก"};
    for (int i = 0; i < care.size(); ++i)
        add(l, "2) เมื่อเจ็บป่วยท่านดูแลตนเองอย่างไร (ตอบได้ 3 ข้อ)", QStringLiteral("person_history2_%1").arg(i + 1), F::Check,
            care[i]);
    const QStringList known{"1.โรคเบาหวาน*",
                            "2.โรคความดันโลหิตสูง*",
                            "3. โรคตับ*",
                            "4.โรคอัมพาตจากเส้นเลือดสมอง*",
                            "5.โรคหัวใจ*",
                            "6.โรคไขมันในเลือด*",
                            "7.โรคไตวายเรื้อรัง",
                            "8.โรคถุงลมโป่งพอง",
                            "9.โรคมะเร็ง(รวมมะเร็งตับ)",
                            "10.โรคต้อหิน*",
                            "11.โรคหอบหืด",
                            "12.โรคเรื้อน",
                            "13.โรคธาลัสซีเมีย",
                            "14.โรควัณโรค",
                            "15.โรคเกาต์"};
    // Each of the fifteen diseases is a three-way Choice, from person_history3_1 to
    // person_history3_15.
    for (int i = 0; i < known.size(); ++i)
        add(l, "3) ท่านเคยได้รับการตรวจและวินิจฉัยว่าเป็นโรค", QStringLiteral("person_history3_%1").arg(i + 1), F::Choice,
            known[i], {"ไม่เคยตรวจ", "ไม่มี", "มี"});
    // person_history4_1 is a single four-way Choice in a section of its own.
    add(l, "4) การรักษา", "person_history4_1", F::Choice, "การรักษาโรคตามรายการข้างต้น",
        {"ไม่มีประวัติเจ็บป่วย ตามรายการข้างต้น", "เคยรักษา ขณะนี้ไม่รักษา/หายาทานเอง", "รับการรักษาอยู่ปฏิบัติตามที่แพทย์แนะนำ",
         "รับการรักษาแต่ไม่สม่ำเสมอ"});

    const QString b = "พฤติกรรมสุขภาพ";
    add(l, b, "behaviour1", F::Choice, "การสูบบุหรี่", {"ไม่สูบ", "สูบแต่เลิกแล้ว", "สูบ"});
    add(l, b, "behaviour1_1", F::Text, "มวน/วัน");
    add(l, b, "behaviour1_2", F::Text, "ปี");
    const QStringList kinds{"บุหรี่ปกติ(บุหรี่ซอง)", "บุหรี่พื้นเมืองมวนกลาง(ยาว 5-10ซม.)", "บุหรี่พื้นเมืองมวนเล็ก (ยาว< 5 ซม.)",
                            "บุหรี่พื้นเมืองมวนใหญ่ (ยาว >10 ซม.)"};
    // The four cigarette kinds, behaviour1_3_1 to behaviour1_3_4, are the only behaviour boxes
    // that clear to "0".
    for (int i = 0; i < kinds.size(); ++i)
        add(l, b, QStringLiteral("behaviour1_3_%1").arg(i + 1), F::Check, kinds[i], {}, "0");
    add(l, b, "behaviour2", F::Choice, "การดื่มสุรา", {"ดื่ม", "ไม่ดื่ม", "เคยดื่มแต่เลิกแล้ว", "นาน ๆ ดื่มครั้ง(ดื่มตามเทศกาล)"});
    add(l, b, "behaviour2_1", F::Text, "ครั้ง/สัปดาห์");
    add(l, b, "behaviour3", F::Choice, "การออกกำลังกาย",
        {"ไม่ออกกำลังกายเลย", "ออกกำลังกายน้อยกว่าสัปดาห์ละ 3 ครั้ง", "ออกกำลังกายสัปดาห์ละมากกว่า 3 ครั้ง ครั้งละ 30 นาที",
         "ออกกำลังกายสัปดาห์ละ 3 ครั้ง ครั้งละ 30 นาที", "ออกกำลังกายทุกวัน ครั้งละ 30 นาที"});
    add(l, b, "behaviour4", F::Choice, "ชอบอาหารรส", {"หวาน", "เค็ม", "มัน", "ชอบทุกข้อ", "ไม่ชอบทุกข้อ"});
    add(l, b, "behaviour5", F::Choice, "การสวมหมวกนิรภัย/คาดเข็มขัด",
        {"ไม่ขับขี่/ไม่โดยสาร", "ขับขี่/โดยสาร และใส่หมวกกันน็อค /คาดเข็มขัดนริภัยทุกครั้ง",
         "ขับขี่/โดยสาร และใส่หมวกกันน็อค /คาดเข็มขัดนริภัยบางครั้ง", "ขับขี่/โดยสาร และใส่หมวกกันน็อค /คาดเข็มขัดนริภัยนาน ๆ ครั้ง"});
    add(l, b, "behaviour6", F::Choice, "การใช้ถุงยางอนามัย",
        {"ไม่ตอบ", "ไม่ใช้", "ใช้ทุกครั้ง", "ใช้เมื่อถูกขอร้อง", "ไม่เคยมีเพศสัมพันธ์กับผู้ที่ไม่ใช่สามีหรือภรรยาของตนเอง"});
    add(l, b, "behaviour7_1", F::Choice, "- กินอาหารสุกๆ ดิบๆ ", {"ไม่กิน", "นานๆกินครั้ง", "กินบ่อยๆ"});
    add(l, b, "behaviour7_2", F::Choice, "-ในระยะ 1 เดือนที่ผ่านมา ท่านมีอารมณ์เหล่านี้หรือไม่",
        {"รู้สึกหดหู่ เศร้าหรือท้อแท้ สิ้นหวัง (อุกอัก เหงาหงอย เซ็ง บ่เป็นตาอยู่ มีแต่อยากไฮ่)",
         "เบื่อหน่าย ทำอะไรก็ไม่เพลิดเพลิน (บ่สนใจหยัง บ่อยากเฮ็ดหยัง บ่หม่วน บาชื่อน)", "ไม่มีอาการดังกล่าวเลย"});

    const QString c = "การตรวจร่างกาย";
    // check1 to check4 put kNotExamined first, whereas check5, check6 and the lab choices use the
    // plain text without CR and LF.
    add(l, c, "check1", F::Choice, "1.ภาวะโลหิตจาง", {kNotExamined, "ซีด", "ไม่ซีด"});
    add(l, c, "check2", F::Choice, "2.ตรวจตา", {kNotExamined, "ปกติ", "สายตาสั้น", "สายตายาว"});
    add(l, c, "check2_1", F::Text, "ระยะตัวอักษรที่อ่านได้");
    add(l, c, "check2_2", F::Check, "พบต้อกระจก");
    add(l, c, "check3", F::Choice, "3.ตรวจฟัน", {kNotExamined, "ปกติ", "พบฟันผุ"});
    add(l, c, "check3_1", F::Text, "ฟันผุ");
    // Dental tartar has a column of its own: it must not tick the parents' glaucoma.
    add(l, c, "check3_2", F::Check, "มีคราบหินปูน");
    add(l, c, "check4", F::Choice, "4.ตรวจคอ(ไทรอยด์)",
        {kNotExamined, "ระดับ 0 (ปกติ)", "ระดับ 1 (โตเล็กน้อย)", "ระดับ 2 (มองเห็นได้ชัด)", ""});
    add(l, c, "check5", F::Choice, "5.ตรวจผิวหนัง",
        {"ไม่ได้ตรวจ", "ปกติ", "ผิดปกติ(ผิววงด่างสีจางหรือเข้ม ชา ผิวแห้งเหงือไม่ออก ขนร่วงบริเวณวงด่าง เป็นแผ่นตุ่มนูนแดงไม่คัน)"});
    add(l, c, "check6", F::Choice, "6.ตรวจมะเร็งเต้านม", {"ไม่ได้ตรวจ", "ปกติ", "ผิดปกติ(พบก้อนเนื้อ/สงสัย)"});
    const QStringList disabled{"พบความพิการทางกายหรือการเคลื่อนไหว", "พบความพิการทางการได้ยินหรือการสื่อสารความหมาย",
                               "พบความพิการทางสติปัญญาหรือการเรียนรู้", "พบความพิการทางการมองเห็น", "มีบัตรผู้พิการแล้ว"};
    // Only i == 3, the fourth item check7_4, clears to "0"; the others clear to "N".
    for (int i = 0; i < disabled.size(); ++i)
        add(l, "7.ความพิการ", QStringLiteral("check7_%1").arg(i + 1), F::Check, disabled[i], {}, i == 3 ? "0" : "N");

    const QString lab = "ผลการตรวจทางห้องปฏิบัติการ";
    const QStringList labs{"Hct", "Cholesterol", "FBS"};
    // Each of Hct, Cholesterol and FBS gets a Text value lab1_n_1 and a Check lab1_n_2, for n = 1
    // to 3.
    for (int i = 0; i < labs.size(); ++i) {
        add(l, lab, QStringLiteral("lab1_%1_1").arg(i + 1), F::Text, labs[i]);
        add(l, lab, QStringLiteral("lab1_%1_2").arg(i + 1), F::Check, "ไม่ได้ตรวจ");
    }
    // The fourth lab1 pair is two Text values and has no not-examined box.
    add(l, lab, "lab1_4_1", F::Text, "น้ำตาลหลังอาหาร");
    add(l, lab, "lab1_4_2", F::Text, "ชั่วโมงหลังอาหาร");
    add(l, lab, "lab2", F::Choice, "Pap smear", {"ไม่ได้ตรวจ", "ปกติ", "ผิดปกติ/สงสัย/มีความเสี่ยง", "รอผลตรวจ"});
    add(l, lab, "lab3", F::Choice, "ตรวจอุจจาระ", {"ไม่ได้ตรวจ", "ปกติ"});
    add(l, lab, "lab3_wbc", F::Check, "พบ WBC");
    add(l, lab, "lab3_rbc", F::Check, "พบ RBC");
    add(l, lab, "lab3_occ", F::Check, "Occult Blood");
    const QStringList worms{"ตัวตืดหมู ตืดวัว", "ไส้เดือน",       "ใบไม้ตับ", "ปากขอ", "Occult Blood",
                            "เข็มหมุด",      "สตรองจิลอยเดส", "แส้ม้า",   "อื่น ๆ "};
    // The nine items become lab4_1 to lab4_9. Occult Blood appears here as lab4_5 as well as
    // lab3_occ above.
    for (int i = 0; i < worms.size(); ++i)
        add(l, "4. พบพยาธิ", QStringLiteral("lab4_%1").arg(i + 1), F::Check, worms[i]);
    return l;
}

}  // namespace

const QList<HealthCheckField>& HealthCheckFields()
{
    // The list is built on the first call and kept until the program ends; C++ makes this first
    // initialisation thread-safe.
    static const QList<HealthCheckField> list = build();
    return list;
}

const HealthCheckField* FindHealthCheckField(const QString& column)
{
    // A linear scan in list order that ignores case. The first matching entry wins, and the
    // pointer refers into the static list.
    for (const HealthCheckField& f : HealthCheckFields())
        if (f.field.compare(column, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

bool IsHealthCheckLabColumn(const QString& column)
{
    const HealthCheckField* f = FindHealthCheckField(column);
    // A column counts only if the questionnaire has it and its stored name starts with lab, so
    // lab2, lab3_wbc and lab4_1 count too.
    return f && f->field.startsWith(QLatin1String("lab"));
}

bool IsFamilyHistoryColumn(const QString& column, bool siblings)
{
    const HealthCheckField* f = FindHealthCheckField(column);
    // The trailing c leaves out the yn and nk boxes: family_sistor_c3 matches for siblings, but
    // family_sistor_nk does not.
    const QString prefix = siblings ? QStringLiteral("family_sistor_c") : QStringLiteral("family_mathor_c");
    return f && f->field.startsWith(prefix);
}
