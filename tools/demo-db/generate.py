#!/usr/bin/env python3
"""Writes the demo hospital's data as UTF-8 SQL on stdout: rows for the tables of
share/schema/hospital.sql, which the demo set-up creates first.

The data set is small but realistic: a hospital with its settings, clinics, doctors,
examination rooms and wards, a few hundred patients with Thai names and addresses, their
visits over the last two months and their appointments over the last and next month.
The same seed always gives the same rows. Passwords are set afterwards by the demo set-up
program, which encrypts them with the site's pass phrase.
"""
import datetime
import random
import sys

rnd = random.Random(2569)
today = datetime.date.fromisoformat(sys.argv[1]) if len(sys.argv) > 1 else datetime.date.today()
out = []


class Blob(bytes):
    """Binary column content, written as a hexadecimal literal."""


def q(v):
    if v is None:
        return "NULL"
    if isinstance(v, Blob):
        return "X'" + v.hex() + "'" if v else "''"
    if isinstance(v, (int, float)):
        return str(v)
    return "'" + str(v).replace("\\", "\\\\").replace("'", "''") + "'"


def insert(table, cols, rows):
    rows = list(rows)
    for i in range(0, len(rows), 200):
        chunk = rows[i:i + 200]
        out.append("INSERT INTO %s (%s) VALUES\n%s;" % (
            table, ",".join(cols), ",\n".join("(" + ",".join(q(v) for v in r) + ")" for r in chunk)))


HOSP = "10999"
insert("opdconfig", ["hospitalcode", "hospitalname", "income_drug", "income_nondrug"],
       [(HOSP, "โรงพยาบาลสาธิตราเวล", '"03","04"', '"05","06","07"')])
insert("sys_var", ["sys_name", "sys_value"], [
    ("hn_digit", "7"), ("dm_clinic_code", "001"), ("non_drug_account_income", ""),
    ("NURSE_SERVICE_INCOME", "17"), ("PCU_USE_SOAP", "N")])

provinces = {"10": "กรุงเทพมหานคร", "50": "เชียงใหม่", "40": "ขอนแก่น"}
districts = {("10", "01"): "พระนคร", ("10", "02"): "ดุสิต", ("50", "01"): "เมืองเชียงใหม่",
             ("50", "05"): "จอมทอง", ("40", "01"): "เมืองขอนแก่น", ("40", "02"): "บ้านฝาง"}
subdistricts = {("10", "01", "01"): "พระบรมมหาราชวัง", ("10", "01", "02"): "วังบูรพาภิรมย์",
                ("10", "02", "01"): "ดุสิต", ("50", "01", "01"): "ศรีภูมิ",
                ("50", "01", "02"): "พระสิงห์", ("50", "05", "01"): "บ้านหลวง",
                ("40", "01", "01"): "ในเมือง", ("40", "01", "02"): "สำราญ",
                ("40", "02", "01"): "บ้านฝาง"}
addr = [(c, "00", "00", "1", n, c) for c, n in provinces.items()]
addr += [(c, a, "00", "2", n, c + a) for (c, a), n in districts.items()]
addr += [(c, a, t, "3", n, c + a + t) for (c, a, t), n in subdistricts.items()]
insert("thaiaddress", ["chwpart", "amppart", "tmbpart", "codetype", "name", "addressid"], addr)

hospcodes = [(HOSP, "รพท.", "สาธิตราเวล", "40", "01", "01"),
             ("03001", "สถานีอนามัย", "บ้านสำราญ", "40", "01", "02"),
             ("03002", "สถานีอนามัย", "บ้านฝาง", "40", "02", "01"),
             ("03003", "ศูนย์สุขภาพชุมชน", "ศรีภูมิ", "50", "01", "01")]
insert("hospcode", ["hospcode", "hosptype", "name", "chwpart", "amppart", "tmbpart"], hospcodes)

clinics = [("001", "คลินิกเบาหวาน"), ("002", "คลินิกความดันโลหิตสูง"), ("003", "คลินิกโรคหัวใจ"),
           ("004", "คลินิกฝากครรภ์"), ("005", "คลินิกเด็กดี"), ("006", "คลินิกจิตเวช"),
           ("007", "คลินิกโรคไต"), ("008", "คลินิกวัณโรค"), ("009", "คลินิกกายภาพบำบัด"),
           ("010", "คลินิกทันตกรรม")]
insert("clinic", ["clinic", "name"], clinics)
doctors = [("0001", "นพ.สมชาย ใจดี", "ว.12345"), ("0002", "พญ.สุดารัตน์ แสงทอง", "ว.23456"),
           ("0003", "นพ.ประเสริฐ วงศ์ใหญ่", "ว.34567"), ("0004", "พญ.วิภาวรรณ ศรีสุข", "ว.45678"),
           ("0005", "นพ.ธนากร บุญมา", "ว.56789"), ("0006", "ทพ.กิตติศักดิ์ มั่นคง", "ท.1234"),
           ("0007", "พญ.อรุณี ทองดี", "ว.67890"), ("0008", "นพ.วีระพงษ์ คำแก้ว", "ว.78901")]
# Short names, active flags and positions for the doctor finders; the last one has left.
insert("doctor", ["code", "name", "licenseno", "shortname", "active", "position_id"],
       [d + (d[1].split(".", 1)[1].split()[0], "N" if i == len(doctors) - 1 else "Y", 1 if d[2][0] == "ว" else 2)
        for i, d in enumerate(doctors)])
insert("spclty", ["spclty", "name"], [
    ("01", "อายุรกรรม"), ("02", "ศัลยกรรม"), ("03", "สูติกรรม"), ("04", "นรีเวชกรรม"), ("05", "กุมารเวชกรรม"),
    ("06", "โสต ศอ นาสิก"), ("07", "จักษุ"), ("08", "ออร์โธปิดิกส์"), ("09", "จิตเวช"), ("10", "ทันตกรรม")])
deps = [("001", "ห้องตรวจอายุรกรรม 1"), ("002", "ห้องตรวจอายุรกรรม 2"), ("003", "ห้องตรวจศัลยกรรม"),
        ("004", "ห้องตรวจกุมารเวชกรรม"), ("005", "ห้องตรวจสูติ-นรีเวช"), ("006", "ห้องฉุกเฉิน"),
        ("007", "ห้องทันตกรรม"), ("008", "ห้องกายภาพบำบัด")]
insert("znbdepartment", ["depcode", "department"], deps)
wards = [("01", "หอผู้ป่วยอายุรกรรมชาย"), ("02", "หอผู้ป่วยอายุรกรรมหญิง"),
         ("03", "หอผู้ป่วยศัลยกรรม"), ("04", "หอผู้ป่วยเด็ก")]
insert("ward", ["ward", "name"], wards)
insert("product", ["pcode", "name", "pname"], [
    (c, n, n) for c, n in [("P0001", "กระดาษ A4"), ("P0002", "ปากกาลูกลื่น สีน้ำเงิน"), ("P0003", "แฟ้มเอกสาร"),
                           ("P0004", "ถุงมือยาง"), ("P0005", "สำลี"), ("P0006", "ผ้าก๊อซ"),
                           ("P0007", "หมึกพิมพ์เลเซอร์"), ("P0008", "กระดาษชำระ")]])
icd = [("E11", "Non-insulin-dependent diabetes mellitus", "เบาหวานชนิดไม่พึ่งอินซูลิน"),
       ("E119", "Non-insulin-dependent diabetes mellitus without complications", "เบาหวานไม่มีภาวะแทรกซ้อน"),
       ("I10", "Essential (primary) hypertension", "ความดันโลหิตสูง"),
       ("J00", "Acute nasopharyngitis [common cold]", "ไข้หวัด"),
       ("J069", "Acute upper respiratory infection, unspecified", "การติดเชื้อทางเดินหายใจส่วนบน"),
       ("A090", "Other and unspecified gastroenteritis of infectious origin", "ลำไส้อักเสบติดเชื้อ"),
       ("K297", "Gastritis, unspecified", "กระเพาะอาหารอักเสบ"),
       ("M545", "Low back pain", "ปวดหลังส่วนล่าง"),
       ("N390", "Urinary tract infection, site not specified", "กระเพาะปัสสาวะอักเสบ"),
       ("Z000", "General medical examination", "ตรวจสุขภาพทั่วไป"),
       ("S0100", "Open wound of scalp, without foreign body", "แผลที่หนังศีรษะ"),
       ("A15", "Respiratory tuberculosis, bacteriologically confirmed", "วัณโรคปอด"),
       ("E110", "Non-insulin-dependent diabetes mellitus with coma", "เบาหวานชนิดไม่พึ่งอินซูลินมีภาวะหมดสติ"),
       ("E115", "Non-insulin-dependent diabetes mellitus with peripheral circulatory complications",
        "เบาหวานมีภาวะแทรกซ้อนทางหลอดเลือดส่วนปลาย"),
       ("E10", "Insulin-dependent diabetes mellitus", "เบาหวานชนิดพึ่งอินซูลิน"),
       ("E109", "Insulin-dependent diabetes mellitus without complications", "เบาหวานชนิดพึ่งอินซูลินไม่มีภาวะแทรกซ้อน"),
       ("I11", "Hypertensive heart disease", "โรคหัวใจจากความดันโลหิตสูง"),
       ("I110", "Hypertensive heart disease with (congestive) heart failure", "โรคหัวใจจากความดันสูงมีหัวใจวาย"),
       ("I119", "Hypertensive heart disease without (congestive) heart failure", "โรคหัวใจจากความดันสูงไม่มีหัวใจวาย"),
       ("J06", "Acute upper respiratory infections of multiple and unspecified sites", "ติดเชื้อทางเดินหายใจส่วนบนเฉียบพลัน"),
       ("J45", "Asthma", "โรคหืด"),
       ("J450", "Predominantly allergic asthma", "โรคหืดจากภูมิแพ้"),
       ("J459", "Asthma, unspecified", "โรคหืด ไม่ระบุรายละเอียด"),
       ("A09", "Diarrhoea and gastroenteritis of presumed infectious origin", "ท้องร่วงและลำไส้อักเสบ"),
       ("A099", "Gastroenteritis and colitis of unspecified origin", "ลำไส้อักเสบ ไม่ระบุสาเหตุ"),
       ("K29", "Gastritis and duodenitis", "กระเพาะอาหารและลำไส้เล็กส่วนต้นอักเสบ"),
       ("K295", "Chronic gastritis, unspecified", "กระเพาะอาหารอักเสบเรื้อรัง"),
       ("M54", "Dorsalgia", "ปวดหลัง"),
       ("M544", "Lumbago with sciatica", "ปวดหลังร้าวลงขา"),
       ("N39", "Other disorders of urinary system", "ความผิดปกติอื่นของระบบปัสสาวะ"),
       ("Z00", "General examination and investigation of persons without complaint", "ตรวจสุขภาพ"),
       ("S01", "Open wound of head", "แผลเปิดที่ศีรษะ"),
       ("S010", "Open wound of scalp", "แผลเปิดที่หนังศีรษะ"),
       ("A150", "Tuberculosis of lung, confirmed by sputum microscopy", "วัณโรคปอด ยืนยันด้วยการตรวจเสมหะ"),
       ("R50", "Fever of other and unknown origin", "ไข้ไม่ทราบสาเหตุ"),
       ("R509", "Fever, unspecified", "ไข้ ไม่ระบุรายละเอียด"),
       ("R51", "Headache", "ปวดศีรษะ"),
       ("K35", "Acute appendicitis", "ไส้ติ่งอักเสบเฉียบพลัน"),
       ("K359", "Acute appendicitis, unspecified", "ไส้ติ่งอักเสบเฉียบพลัน ไม่ระบุรายละเอียด"),
       ("O80", "Single spontaneous delivery", "คลอดปกติครรภ์เดี่ยว"),
       ("O800", "Spontaneous vertex delivery", "คลอดปกติท่าศีรษะ")]
# Sub-codes (four characters and more) carry code4; codes outside the TM subset are not
# compatible with the Thai modification.
insert("icd101", ["code", "name", "tname", "code4", "icd10compat", "icd10tmcompat"],
       [(c, n, t, c[:4] if len(c) >= 4 else None, "Y", "N" if c.startswith("S") else "Y") for c, n, t in icd])
keywords = [("00001", "DM", "E119"), ("00002", "HT", "I10"), ("00003", "URI", "J069"),
            ("00004", "AGE", "A090"), ("00005", "หวัด", "J00"), ("00006", "UTI", "N390")]
insert("icd103", ["kwcode", "name"], [(k, n) for k, n, _ in keywords])
insert("icd102", ["kwcode", "code"], [(k, c) for k, _, c in keywords])

male = ["สมชาย", "สมศักดิ์", "ประเสริฐ", "วิชัย", "สุรชัย", "ธนพล", "อนุชา", "กิตติ", "ณัฐวุฒิ", "บุญมี",
        "สมพร", "ชัยวัฒน์", "ปิยะ", "ศักดิ์ชัย", "วีระ"]
female = ["สมหญิง", "มาลี", "สุดา", "วันเพ็ญ", "ประภา", "จันทร์เพ็ญ", "อรุณี", "กาญจนา", "นภา", "พรทิพย์",
          "ศิริพร", "รัตนา", "บุษบา", "ละเอียด", "ทองใบ"]
last = ["ใจดี", "แสงทอง", "ศรีสุข", "บุญมา", "วงศ์ใหญ่", "ทองดี", "คำแก้ว", "มั่นคง", "สายสุวรรณ", "พรหมมา",
        "จันทร์หอม", "แก้วมณี", "ศรีวงศ์", "อินทร์แก้ว", "ชัยมงคล", "สุขเกษม"]
roads = ["", "", "มิตรภาพ", "ศรีจันทร์", "หน้าเมือง", "ราชดำเนิน"]


def cid():
    d = [rnd.randint(1, 8)] + [rnd.randint(0, 9) for _ in range(11)]
    s = sum(d[i] * (13 - i) for i in range(12))
    return "".join(map(str, d)) + str((11 - s % 11) % 10)


patients = []
places = list(subdistricts.keys())
for i in range(1, 321):
    sex = rnd.choice("12")
    age = rnd.randint(0, 90)
    birthday = today - datetime.timedelta(days=age * 365 + rnd.randint(0, 364))
    if sex == "1":
        pname = "ด.ช." if age < 15 else "นาย"
        fname = rnd.choice(male)
    else:
        pname = "ด.ญ." if age < 15 else rnd.choice(["นาง", "นางสาว"])
        fname = rnd.choice(female)
    c, a, t = rnd.choice(places)
    midname = rnd.choice(["", "", "", "", "", "", "", "", "มารี", "จอห์น"])
    patients.append((
        "%07d" % i, pname, fname, midname, rnd.choice(last), birthday.isoformat(), sex, cid(),
        str(rnd.randint(1, 250)) + rnd.choice(["", "/1", "/5"]), rnd.choice(roads),
        "" if c == "10" else str(rnd.randint(1, 12)), t, a, c,
        "08%08d" % rnd.randint(0, 99999999), "", rnd.choice(["บิดา", "มารดา", "บุตร", "คู่สมรส"]),
        rnd.choice(female + male) + " " + rnd.choice(last), "08%08d" % rnd.randint(0, 99999999),
        rnd.choice(male) + " " + rnd.choice(last), rnd.choice(female) + " " + rnd.choice(last), "N"))
pt_cols = ["hn", "pname", "fname", "midname", "lname", "birthday", "sex", "cid", "addrpart", "road", "moopart",
           "tmbpart", "amppart", "chwpart", "hometel", "informaddr", "informrelation", "informname", "informtel",
           "fathername", "mathername", "admit"]


def dashed(c, n):
    # Citizen cards are stored as typed at registration: in either dash layout, or plain.
    return [c, c[0] + "-" + c[1:5] + "-" + c[5:10] + "-" + c[10:12] + "-" + c[12],
            c[:2] + "-" + c[2:6] + "-" + c[6:12] + "-" + c[12]][n % 3]


insert("ptcardno", ["hn", "cardtype", "cardno"], [(p[0], "01", dashed(p[7], i)) for i, p in enumerate(patients)])


def vn_for(day, seq):
    # Visit numbers begin with the visit date as era year (2 digits), month and day.
    return "%02d%02d%02d%02d%02d%02d" % ((day.year + 543) % 100, day.month, day.day,
                                         8 + seq // 3600 % 9, seq // 60 % 60, seq % 60)


visits, apps = [], []
app_id = 0
for back in range(60, -1, -1):
    day = today - datetime.timedelta(days=back)
    if day.weekday() >= 5:
        continue
    for n in range(rnd.randint(6, 14)):
        p = rnd.choice(patients)
        seq = n * 97 + rnd.randint(0, 96)
        vn = vn_for(day, seq)
        doc = rnd.choice(doctors)[0]
        dep = rnd.choice(deps)[0]
        t = "%02d:%02d:%02d" % (8 + seq // 3600 % 9, seq // 60 % 60, seq % 60)
        visits.append((vn, p[0], day.isoformat(), t, n + 1, doc, dep, "%02d" % rnd.randint(1, 10)))
        if rnd.random() < 0.55:
            app_id += 1
            nd = day + datetime.timedelta(days=rnd.choice([7, 14, 28, 30, 56]))
            apps.append((app_id, vn, p[0], day.isoformat(), nd.isoformat(),
                         rnd.choice(["08:30:00", "09:00:00", "10:00:00", "13:00:00"]),
                         rnd.choice(clinics)[0], doc, dep, "%02d" % rnd.randint(1, 10),
                         rnd.choice(["", "งดอาหารก่อนมา 8 ชั่วโมง", "นำยาเดิมมาด้วย", "เจาะเลือด FBS"])))
# Rights, diagnoses and item lines of the visits (a generator of their own, so the rows
# above stay as they were).
rv = random.Random(27)
insert("income", ["income", "name", "income_group"], [
    ("03", "ค่ายาและสารอาหารทางเส้นเลือด", "03"), ("04", "ค่ายากลับบ้าน", "04"),
    ("05", "ค่าตรวจวินิจฉัยทางเทคนิคการแพทย์", "07"), ("06", "ค่าบริการทางการพยาบาล", "12"),
    ("07", "ค่าบริการทางทันตกรรม", "13")])
insert("pttype", ["pttype", "name", "pcode", "region_type", "paidst", "debtor"], [
    ("10", "ชำระเงินเอง", "A1", 1, "01", "N"), ("20", "ข้าราชการ", "A2", 1, "", "Y"),
    ("89", "บัตรทอง ในเขต", "UC", 1, "02", "Y"), ("90", "บัตรทอง นอกเขต", "UC", 2, "02", "Y")])
visit_rows, diags, items = [], [], []
for i, v in enumerate(visits):
    pttype = rv.choice(["10", "20", "89", "89", "90"])
    main = HOSP if pttype != "90" else rv.choice(["03001", "03002"])
    visit_rows.append(v + (pttype, 0, main, main))
    diags.append((i + 1, v[0], v[1], v[2], rv.choice(icd)[0].replace(".", ""), "1"))
    for n in range(rv.randint(1, 3)):
        qty = rv.randint(1, 30)
        price = rv.choice([1.5, 2, 4.25, 10, 35])
        items.append(("{%08X-0000-4000-8000-%012X}" % (i, n), v[0], v[1], rv.choice(["1000001", "3000002"]),
                      v[2], v[2], pttype, "01" if pttype == "10" else "02", rv.choice(["03", "05", "06"]),
                      qty, price, round(qty * price)))
insert("ovst", ["vn", "hn", "vstdate", "vsttime", "oqueue", "doctor", "main_dep", "spclty", "pttype",
                "pt_subtype", "hospmain", "hospsub"], visit_rows)
insert("ovstdiag", ["ovst_diag_id", "vn", "hn", "vstdate", "icd10", "diagtype"], diags)
insert("opitemrece", ["kev_guid", "vn", "hn", "icode", "vstdate", "rxdate", "pttype", "paidst", "income", "qty",
                      "unitprice", "sum_price"], items)
insert("oapp", ["oapp_id", "vn", "hn", "vstdate", "nextdate", "nexttime", "clinic", "doctor", "depcode",
                "spclty", "note"], apps)

admits, diags = [], []
for i, v in enumerate(rnd.sample(visits, 12)):
    reg = datetime.date.fromisoformat(v[2])
    dch = reg + datetime.timedelta(days=rnd.randint(1, 6))
    an = "%02d%07d" % ((reg.year + 543) % 100, i + 1)
    admits.append((an, v[1], v[0], reg.isoformat(), v[3], dch.isoformat() if dch < today else None,
                   "10:30:00" if dch < today else None, "02" if dch < today else None, rnd.choice(wards)[0],
                   rnd.choice(doctors)[0] if dch < today else None))
    diags.append((an, rnd.choice([c for c, _, _ in icd if len(c) == 4]), "1"))
insert("ipt", ["an", "hn", "vn", "regdate", "regtime", "dchdate", "dchtime", "dchstts", "ward", "dch_doctor"],
       admits)
insert("iptdiag", ["an", "icd10", "diagtype"], diags)
# Patients still in a ward are marked admitted (the patient finder shows their HN in red).
inward = {a[1] for a in admits if a[5] is None}
patients = [p[:-1] + ("Y" if p[0] in inward else "N",) for p in patients]
insert("patient", pt_cols, patients)

insert("serial", ["name", "serial_no"], [("oapp_id", app_id), ("vn", 0), ("ovst_diag_id", len(diags) - 5),
                                         ("house_id", 2), ("person_id", 3), ("backup_log_id", 0)])
# What the visit resync reads besides the visits: income groups, receipts of
# some self-paying visits, an unpaid arrear, a fee rule, screening values and a monitoring
# criterion (a generator of its own, so the rows above stay as they were).
rr = random.Random(101)
insert("income_group", ["income_group", "name"], [("03", "ค่ายา"), ("04", "ค่ายากลับบ้าน"), ("07", "ค่าตรวจ"),
                                                  ("12", "ค่าบริการพยาบาล"), ("13", "ค่าทันตกรรม")])
receipts, details, arrears, arrear_details, screens = [], [], [], [], []
for i, v in enumerate(visit_rows):
    lines = [it for it in items if it[1] == v[0]]
    if v[8] == "10" and rr.random() < 0.6:
        fn = "F%06d" % (i + 1)
        total = sum(it[11] for it in lines)
        receipts.append((fn, "R%06d" % (i + 1), v[0], "OPD", v[8], total, 0))
        for it in lines:
            details.append((fn, it[8], "01", it[11]))
    elif v[8] != "10" and rr.random() < 0.05:
        arrears.append((len(arrears) + 1, v[0], 50, "N"))
        arrear_details.append((len(arrears), "06", 50))
    if rr.random() < 0.3:
        screens.append((v[0], v[1], rr.choice([88, 95, 102, 126, 140, 0])))
insert("rcpt_print", ["finance_number", "rcpno", "vn", "department", "pttype", "bill_amount", "discount"], receipts)
insert("rcpt_print_detail", ["finance_number", "income", "paidst", "rcptamt"], details)
insert("rcpt_arrear", ["arrear_id", "vn", "amount", "paid"], arrears)
insert("rcpt_arrear_detail", ["arrear_id", "income", "amount"], arrear_details)
insert("opdscreen", ["vn", "hn", "fbs"], screens)
insert("nondrug_charge", ["icode", "pttype", "charge_icode", "charge_money"], [("3000002", "20", "3000002", 5)])
insert("monitor_criteria", ["monitor_criteria_id", "name", "monitor_criteria_sql"], [
    (1, "รายการยามากกว่า 2 รายการ",
     "select count(*) from opitemrece where vn = '[VN]' and icode like '1%' having count(*) > 2")])
# Community rows; house 3 lost its village, so its person is an orphan too.
insert("village", ["village_id", "village_moo", "village_name", "address_id"],
       [(1, 1, "บ้านสำราญ", "400101"), (2, 2, "บ้านหนองแวง", "400102")])
insert("house", ["house_id", "village_id", "address"], [(1, 1, "12 หมู่ 1"), (2, 1, "15 หมู่ 1"), (3, 99, "7 หมู่ 9")])
insert("person", ["person_id", "house_id", "pname", "fname", "lname"], [
    (1, 1, "นาย", "สมหมาย", "ใจงาม"), (2, 2, "นาง", "บุญมา", "ศรีสวัสดิ์"), (3, 3, "ด.ช.", "ก้องภพ", "ทองดี")])
# Registered people who are also patients, for the referral register.
insert("person", ["person_id", "house_id", "cid", "pname", "fname", "lname", "birthdate", "pttype", "death"],
       [(10 + i, 1, p[7], p[1], p[2], p[4], p[5], "10", "N") for i, p in enumerate(patients[:5])])
insert("person_address", ["person_id", "addrpart", "moopart", "tmbpart", "amppart", "chwpart"],
       [(10 + i, p[8], p[10], p[11], p[12], p[13]) for i, p in enumerate(patients[:5])])
insert("opd_allergy", ["hn", "agent", "symptom", "report_date"], [
    (patients[i][0], agent, symptom, (today - datetime.timedelta(days=30 * i)).isoformat())
    for i, (agent, symptom) in enumerate([("PENICILLIN", "ผื่นคัน"), ("ASPIRIN", "หอบเหนื่อย"),
                                          ("SULFONAMIDE", "ผื่นแดง"), ("IBUPROFEN", "ปากบวม")])])
# The tables the structure export writes out.
insert("kevramini_ddl_table", ["table_name"], [(t,) for t in [
    "clinic", "doctor", "hospcode", "income", "oapp", "opdconfig", "ovst", "ovstdiag", "patient", "pttype",
    "serial", "sys_var", "vn_stat"]])
insert("opdgroup", ["groupname", "accessright", "drug_access_level", "viewallmenu", "visible_menu"], [
    ("ผู้ดูแลระบบ", "[][ADMIN]", 0, "Y", ""), ("พยาบาล", "[][APPOINTMENT][OPD2][ICNP][HEALTHCHECK]", 2, "Y", "[File1][dxBarButton106]"),
    ("แพทย์", "[][APPOINTMENT][PATIENT_ALLERGY_LIST]", 9, "Y", "")])
insert("opduser", ["loginname", "name", "entryposition", "groupname", "accessright", "doctorcode", "department",
                   "hospital_department_id", "passweb", "viewallmenu", "lab_staff", "drug_access_level"], [
    ("admin", "ผู้ดูแลระบบ สาธิต", "นักวิชาการคอมพิวเตอร์", "ผู้ดูแลระบบ", "[][ADMIN]", None, "งานเทคโนโลยีสารสนเทศ", 1,
     "---", "Y", "N", 0),
    ("nurse", "พยาบาล มาลี ศรีสุข", "พยาบาลวิชาชีพ", "พยาบาล", "[][APPOINTMENT][OPD2][ICNP][HEALTHCHECK]", None,
     "งานผู้ป่วยนอก", 2, "---", "Y", "N", 2),
    ("doctor", "นพ.สมชาย ใจดี", "นายแพทย์", "แพทย์", "[][APPOINTMENT][PATIENT_ALLERGY_LIST]", "0001", "องค์กรแพทย์", 3,
     "---", "Y", "N", 9)])


def user_management_rows():
    """Rights, menus, departments and a little history for the user manager."""
    rights = ("ADMIN APPOINTMENT APPOINTMENT_ONLINE BOOK CAR_SERVICE COM_SERVIE CPR_EDIT DCPLAN DEV "
              "DRUG_COUNSELING DRUG_INFORMATION FAMILY_FOLDER FINANCE_PATIENT_OPD HEALTHCHECK HEALTHCHECK_LIST "
              "HELTH_MED_LIST ICNP ICNP_CONFIG ICNP_DEL DELETE_MICNP Death_Form IPT2 MANAGE_INCOME_LIST MANAGE_PACKAGE_LIST MOI_IMPORT "
              "ONLINE_APPOINTMENT_ONLINE ONLINE_PATIENT_ALLERGY_LIST ONLINE_REFER_CENTRAL ONLINE_SURVEILLANCE "
              "ONLINE_SURVEILLANCE_LIST OPD2 PABX_LIST PATIENT_ALLERGY_LIST PATSADU PCU PRINT_OPD_STRICKER QA "
              "REPORT_CENTER_LIST REPORT_RECEIVE_LIST REPORT_SEND_LIST RX1 SALARY_SLIP SCHOOL SCREEN "
              "SCRIPT_CENTER_LIST STOCK SYS_REPORT TTM UA").split()
    insert("accessoperation", ["rightname", "accessname"], [(r, "Access_" + r) for r in rights])
    insert("access_menu", ["name", "caption", "menutype", "module_name", "description", "menu_level"], [
        ("File1", "แฟ้ม", 1, "main", "ระบบ", 1), ("Exit1", "ออกจากโปรแกรม", 1, "main", "ระบบ", 2),
        ("Logout1", "ออกจากระบบ", 1, "main", "ระบบ", 3), ("Help1", "ช่วยเหลือ", 1, "main", "ช่วยเหลือ", 1),
        ("About1", "เกี่ยวกับโปรแกรม", 1, "main", "ช่วยเหลือ", 2),
        ("OPDData1", "ข้อมูลผู้ป่วยนอก", 1, "opd", "เวชระเบียน", 1),
        ("N59", "รายงานประจำวัน", 2, "report", "รายงาน", 1), ("N60", "รายงานประจำเดือน", 2, "report", "รายงาน", 2),
        ("dxBarButton106", "นัดหมาย", 1, "appointment", "นัดหมาย", 1),
        ("dxBarButton117", "ICNP", 2, "nurse", "การพยาบาล", 1)])
    insert("hospital_department", ["id", "name"], [
        (1, "งานเทคโนโลยีสารสนเทศ"), (2, "งานผู้ป่วยนอก"), (3, "องค์กรแพทย์"), (4, "งานเวชระเบียน"),
        (5, "งานการเงิน")])
    insert("znblog", ["loginname", "logtime", "tablename", "modifytype", "log_id", "detail"], [
        ("nurse", "%s 08:1%d:00" % (today.isoformat(), i), "oapp", "INSERT", str(100 + i), "นัดหมายผู้ป่วย")
        for i in range(3)])


user_management_rows()

# Stored report templates for the demo's prints, in the text form of the report stream
# (code page 874 bytes, as the engine reads them). Each marks its parameter places in the SQL
# text by offset and length; the values reach the SQL only as escaped data.
def text_prop(name, value):
    return "%s = '%s'" % (name, value.replace("'", "''"))


def component(kind, name, left, top, width, height, size=11, bold=False, caption=None, field=None,
              pipeline="ppDBPipeline", align=None):
    lines = ["object %s: %s" % (name, kind), text_prop("UserName", name)]
    if caption is not None:
        lines.append(text_prop("Caption", caption))
    if field is not None:
        lines += [text_prop("DataField", field), "DataPipeline = " + pipeline]
    lines += [text_prop("Font.Name", "Tahoma"), "Font.Size = %d" % size,
              "Font.Style = [fsBold]" if bold else "Font.Style = []"]
    if align:
        lines.append("Alignment = " + align)
    lines += ["Transparent = True", "mmHeight = %d" % height, "mmLeft = %d" % left,
              "mmTop = %d" % top, "mmWidth = %d" % width, "end"]
    return lines


def band(kind, name, height, parts):
    lines = ["object %s: %s" % (name, kind), text_prop("UserName", kind[3:-4]), "mmHeight = %d" % height]
    for p in parts:
        lines += p
    return lines + ["end"]


def code_module(programs):
    """The template's code: one object per program, its source as the text form's string."""
    lines = ["object raCodeModule1: TraCodeModule"]
    for i, source in enumerate(programs, 1):
        parts = ["'%s'" % line.replace("'", "''") for line in source.split("\n")]
        lines += ["object raProgramInfo%d: TraProgramInfo" % i, "SourceCode = " + "#13#10".join(parts), "end"]
    return lines + ["end"]


def report(width, height, bands, margin=5000, code=None):
    lines = ["object ppReport: TppReport", "DataPipeline = ppDBPipeline",
             text_prop("PrinterSetup.DocumentName", "Report"), text_prop("PrinterSetup.PaperName", "Custom"),
             "PrinterSetup.mmMarginBottom = %d" % margin, "PrinterSetup.mmMarginLeft = %d" % margin,
             "PrinterSetup.mmMarginRight = %d" % margin, "PrinterSetup.mmMarginTop = %d" % margin,
             "PrinterSetup.mmPaperHeight = %d" % height, "PrinterSetup.mmPaperWidth = %d" % width,
             "PrinterSetup.PaperSize = 256", "Units = utMillimeters", text_prop("DataPipelineName", "ppDBPipeline")]
    for b in bands:
        lines += b
    if code:
        lines += code_module(code)
    lines.append("end")
    return Blob(("\r\n".join(lines) + "\r\n").encode("cp874"))


def param_items(sql, marks):
    """marks: (description, marked text, occurrence) -> the sqlparam items."""
    items = []
    for desc, text in marks:
        start = sql.replace("\n", "\r\n").index('"%s"' % text) + 1
        items.append("%s^%d-%d^%s" % (desc, start, len(text), text))
    return ":".join(items)


HOSPNAME = "โรงพยาบาลสาธิตราเวล"
card_sql = ('select o.oapp_id, o.hn, concat(p.pname, p.fname, " ", p.lname) as ptname,\n'
            'concat(date_format(o.nextdate, "%d/%m/"), year(o.nextdate) + 543) as nextdate, time_format(o.nexttime, "%H:%i") as nexttime,\n'
            'c.name as clinicname, d.name as doctorname, o.note\n'
            'from oapp o left join patient p on p.hn = o.hn left join clinic c on c.clinic = o.clinic\n'
            'left join doctor d on d.code = o.doctor\nwhere o.oapp_id = "1"')
# The card's hospital name comes from the database through the template's code.
card = report(120000, 80000, code=[
    "procedure DetailBeforePrint;\n"
    "begin\n"
    "  if HospitalName <> '' then HospitalLabel.Caption := HospitalName;\n"
    "end;"], bands=[band("TppDetailBand", "ppDetailBand1", 68000, [
    component("TppLabel", "HospitalLabel", 0, 0, 110000, 7000, 13, True, caption=HOSPNAME, align="taCentered"),
    component("TppLabel", "TitleLabel", 0, 8000, 110000, 7000, 13, True, caption="บัตรนัด", align="taCentered"),
    component("TppLabel", "HNLabel", 0, 18000, 25000, 6000, caption="HN"),
    component("TppDBText", "HNText", 26000, 18000, 30000, 6000, field="hn"),
    component("TppLabel", "NameLabel", 0, 25000, 25000, 6000, caption="ชื่อ-สกุล"),
    component("TppDBText", "NameText", 26000, 25000, 84000, 6000, field="ptname"),
    component("TppLabel", "DateLabel", 0, 32000, 25000, 6000, caption="วันที่นัด"),
    component("TppDBText", "DateText", 26000, 32000, 30000, 6000, 11, True, field="nextdate"),
    component("TppLabel", "TimeLabel", 58000, 32000, 12000, 6000, caption="เวลา"),
    component("TppDBText", "TimeText", 71000, 32000, 20000, 6000, 11, True, field="nexttime"),
    component("TppLabel", "ClinicLabel", 0, 39000, 25000, 6000, caption="คลินิก"),
    component("TppDBText", "ClinicText", 26000, 39000, 84000, 6000, field="clinicname"),
    component("TppLabel", "DoctorLabel", 0, 46000, 25000, 6000, caption="แพทย์"),
    component("TppDBText", "DoctorText", 26000, 46000, 84000, 6000, field="doctorname"),
    component("TppLabel", "NoteLabel", 0, 53000, 25000, 6000, caption="หมายเหตุ"),
    component("TppDBText", "NoteText", 26000, 53000, 84000, 6000, field="note"),
])])

list_sql = ('select concat(date_format(o.nextdate, "%%d/%%m/"), year(o.nextdate) + 543) as nextdate, time_format(o.nexttime, "%%H:%%i") as nexttime, o.hn,\n'
            'concat(p.pname, p.fname, " ", p.lname) as ptname, c.name as clinicname\n'
            'from oapp o left join patient p on p.hn = o.hn left join clinic c on c.clinic = o.clinic\n'
            'where o.nextdate between "%s" and "%s"\norder by o.nextdate, o.nexttime, o.hn'
            % (today.isoformat(), (today + datetime.timedelta(days=30)).isoformat()))
list_template = report(210079, 296863, [
    band("TppHeaderBand", "ppHeaderBand1", 22000, [
        component("TppLabel", "HospitalLabel", 0, 0, 199000, 8000, 14, True, caption=HOSPNAME, align="taCentered"),
        component("TppLabel", "TitleLabel", 0, 8000, 199000, 7000, 12, True, caption="รายชื่อผู้ป่วยนัด",
                  align="taCentered"),
        component("TppLabel", "H1", 0, 16000, 25000, 6000, 10, True, caption="วันที่นัด"),
        component("TppLabel", "H2", 26000, 16000, 15000, 6000, 10, True, caption="เวลา"),
        component("TppLabel", "H3", 42000, 16000, 22000, 6000, 10, True, caption="HN"),
        component("TppLabel", "H4", 65000, 16000, 70000, 6000, 10, True, caption="ชื่อ-สกุล"),
        component("TppLabel", "H5", 136000, 16000, 63000, 6000, 10, True, caption="คลินิก")]),
    band("TppDetailBand", "ppDetailBand1", 6000, [
        component("TppDBText", "DateText", 0, 0, 25000, 5500, 10, field="nextdate"),
        component("TppDBText", "TimeText", 26000, 0, 15000, 5500, 10, field="nexttime"),
        component("TppDBText", "HNText", 42000, 0, 22000, 5500, 10, field="hn"),
        component("TppDBText", "NameText", 65000, 0, 70000, 5500, 10, field="ptname"),
        component("TppDBText", "ClinicText", 136000, 0, 63000, 5500, 10, field="clinicname")]),
], margin=6350)

queue_sql = ('select v.vn, v.hn, v.oqueue, concat(p.pname, p.fname, " ", p.lname) as ptname,\n'
             'concat(date_format(v.vstdate, "%%d/%%m/"), year(v.vstdate) + 543) as vstdate, time_format(v.vsttime, "%%H:%%i") as vsttime,\n'
             'k.department\nfrom ovst v left join patient p on p.hn = v.hn\n'
             'left join znbdepartment k on k.depcode = v.main_dep\nwhere v.vn = "%s"' % visits[-1][0])
queue = report(80000, 60000, [band("TppDetailBand", "ppDetailBand1", 50000, [
    component("TppLabel", "HospitalLabel", 0, 0, 70000, 6000, 11, True, caption=HOSPNAME, align="taCentered"),
    component("TppLabel", "TitleLabel", 0, 7000, 70000, 6000, 11, caption="บัตรคิว", align="taCentered"),
    component("TppDBText", "QueueText", 0, 14000, 70000, 14000, 28, True, field="oqueue", align="taCentered"),
    component("TppDBText", "DepText", 0, 29000, 70000, 6000, 10, field="department", align="taCentered"),
    component("TppDBText", "NameText", 0, 36000, 70000, 6000, 10, field="ptname", align="taCentered"),
    component("TppDBText", "HNText", 0, 43000, 35000, 6000, 10, field="hn"),
    component("TppDBText", "DateText", 36000, 43000, 34000, 6000, 10, field="vstdate")]),
], margin=3000)

stamp = today.isoformat() + " 08:00:00"
insert("reporttemplate", ["name", "module", "db", "template", "sqltext", "sqlparam", "script", "script_dfm",
                          "ignore_presetvalue", "last_update", "report_version"], [
    ("APPOINTMENT_CARD", "Appointment", "MySQL", card, card_sql.replace("\n", "\r\n"),
     param_items(card_sql, [("เลขที่นัด", "1")]), "", "", "N", stamp, 1.0),
    ("APPOINTMENT_LIST", "Appointment", "MySQL", list_template, list_sql.replace("\n", "\r\n"),
     param_items(list_sql, [("ตั้งแต่วันที่", today.isoformat()),
                            ("ถึงวันที่", (today + datetime.timedelta(days=30)).isoformat())]),
     "", "", "N", stamp, 1.0),
    ("QUEUE_CARD", "Appointment", "MySQL", queue, queue_sql.replace("\n", "\r\n"),
     param_items(queue_sql, [("VN", visits[-1][0])]), "", "", "N", stamp, 1.0),
])


def appointment_queue_templates():
    """The prints of the appointment queue window, by the names it prints them under: the
    list (its rows in tempreport, keyed by "APV" and the login's id), the queue card (a
    visit's vn after "--" and the age text) and the three appointment cards (an oapp_id)."""
    cards = ["FORM-Appointment-รพ.Norvane", "FORM-Appointment-รพ.Norvane-OPD",
             "FORM-Appointment-รพ.Norvane-LexmarkE120"]
    rows = [(name, "Appointment", "MySQL", card, card_sql.replace("\n", "\r\n"),
             param_items(card_sql, [("เลขที่นัด", "1")]), "", "", "N", stamp, 1.0) for name in cards]
    apv_sql = ('select t.num, t.name3 as hn, t.name as ptname, t.name1 as clinicname, t.name2 as doctorname,\n'
               't.name7 as department, t.name4 as note, t.name6 as rangetext, t.num2 as visit_count,\n'
               'concat(date_format(t.date2, "%d/%m/"), year(t.date2) + 543) as nextdate,\n'
               'time_format(t.date3, "%H:%i") as nexttime\n'
               'from tempreport t where t.reportname = "APV" and t.id = "{onlineid}"\norder by t.num')
    cols = [("No", "num", 0, 10000, "taRightJustified"), ("วันที่นัด", "nextdate", 11000, 20000, None),
            ("เวลา", "nexttime", 32000, 12000, None), ("HN", "hn", 45000, 20000, None),
            ("ชื่อ-สกุล", "ptname", 66000, 52000, None), ("คลินิก", "clinicname", 119000, 40000, None),
            ("ห้องตรวจ", "department", 160000, 38000, None)]
    apv = report(210079, 296863, [
        band("TppHeaderBand", "ppHeaderBand1", 30000, [
            component("TppLabel", "HospitalLabel", 0, 0, 199000, 8000, 14, True, caption=HOSPNAME,
                      align="taCentered"),
            component("TppLabel", "TitleLabel", 0, 8000, 199000, 7000, 12, True, caption="รายชื่อผู้ป่วยนัด",
                      align="taCentered"),
            component("TppDBText", "RangeText", 0, 15000, 199000, 6000, 11, field="rangetext", align="taCentered")]
            + [component("TppLabel", "H%d" % i, left, 23000, width, 6000, 10, True, caption=cap)
               for i, (cap, _, left, width, _) in enumerate(cols)]),
        band("TppDetailBand", "ppDetailBand1", 6000, [
            component("TppDBText", "D%d" % i, left, 0, width, 5500, 10, field=field, align=align)
            for i, (_, field, left, width, align) in enumerate(cols)]),
    ], margin=6350)
    rows.append(("Appointment List 1", "Appointment", "MySQL", apv, apv_sql.replace("\n", "\r\n"),
                 param_items(apv_sql, [("รายงาน", "APV"), ("รหัสผู้ใช้", "{onlineid}")]), "", "", "N", stamp, 1.0))
    rx_sql = ('select "--" as mark, "30 ปี" as agetext, v.vn, v.hn, v.oqueue,\n'
              'concat(p.pname, p.fname, " ", p.lname) as ptname,\n'
              'concat(date_format(v.vstdate, "%d/%m/"), year(v.vstdate) + 543) as vstdate,\n'
              'k.department\nfrom ovst v left join patient p on p.hn = v.hn\n'
              'left join znbdepartment k on k.depcode = v.main_dep\nwhere v.vn = "' + visits[-1][0] + '"')
    rx = report(80000, 60000, [band("TppDetailBand", "ppDetailBand1", 50000, [
        component("TppLabel", "HospitalLabel", 0, 0, 70000, 6000, 11, True, caption=HOSPNAME, align="taCentered"),
        component("TppLabel", "TitleLabel", 0, 7000, 70000, 6000, 11, caption="บัตรคิว", align="taCentered"),
        component("TppDBText", "QueueText", 0, 14000, 70000, 14000, 28, True, field="oqueue", align="taCentered"),
        component("TppDBText", "DepText", 0, 29000, 70000, 6000, 10, field="department", align="taCentered"),
        component("TppDBText", "NameText", 0, 36000, 50000, 6000, 10, field="ptname"),
        component("TppDBText", "AgeText", 51000, 36000, 19000, 6000, 10, field="agetext"),
        component("TppDBText", "HNText", 0, 43000, 35000, 6000, 10, field="hn"),
        component("TppDBText", "DateText", 36000, 43000, 34000, 6000, 10, field="vstdate")]),
    ], margin=3000)
    rows.append(("FORM-RxORDER1-Queue", "Appointment", "MySQL", rx, rx_sql.replace("\n", "\r\n"),
                 param_items(rx_sql, [("ช่อง", "--"), ("อายุ", "30 ปี"), ("VN", visits[-1][0])]),
                 "", "", "N", stamp, 1.0))
    insert("reporttemplate", ["name", "module", "db", "template", "sqltext", "sqlparam", "script", "script_dfm",
                              "ignore_presetvalue", "last_update", "report_version"], rows)


appointment_queue_templates()

def demo_scripts():
    """Stored scripts: a script that lists the clinics and a form over the doctors with
    data-aware controls; the same two as the workstation's own scripts (doraemon), ready to be
    uploaded to the script centre."""
    def unit(name, decl, body):
        return ("unit %s;\r\n\r\ninterface\r\n\r\ntype\r\n  TForm1 = class(TForm)\r\n%s  end;\r\n\r\n"
                "var\r\n  Form1: TForm1;\r\n\r\nimplementation\r\n\r\n%s\r\nend.\r\n") % (name, decl, body)

    clinic_pas = unit("ClinicList",
        "    Memo1: TMemo;\r\n    CloseButton: TButton;\r\n"
        "    procedure FormCreate(Sender: TObject);\r\n    procedure CloseButtonClick(Sender: TObject);\r\n",
        "procedure TForm1.FormCreate(Sender: TObject);\r\nbegin\r\n"
        "  datarequest('select clinic, name from clinic order by clinic');\r\n"
        "  Memo1.Lines.Clear;\r\n  fcds.First;\r\n  while not fcds.Eof do\r\n  begin\r\n"
        "    Memo1.Lines.Add(fcds.FieldByName('clinic').AsString + '  ' + fcds.FieldByName('name').AsString);\r\n"
        "    fcds.Next;\r\n  end;\r\n"
        "  Caption := 'รายชื่อคลินิก ' + IntToStr(fcds.RecordCount) + ' คลินิก';\r\nend;\r\n\r\n"
        "procedure TForm1.CloseButtonClick(Sender: TObject);\r\nbegin\r\n  Close;\r\nend;\r\n")
    clinic_dfm = ("object Form1: TForm1\r\n  Caption = 'รายชื่อคลินิก'\r\n  ClientWidth = 420\r\n"
                  "  ClientHeight = 320\r\n  OnCreate = FormCreate\r\n"
                  "  object Memo1: TMemo\r\n    Left = 8\r\n    Top = 8\r\n    Width = 404\r\n"
                  "    Height = 264\r\n    ScrollBars = ssVertical\r\n  end\r\n"
                  "  object CloseButton: TButton\r\n    Left = 337\r\n    Top = 284\r\n    Width = 75\r\n"
                  "    Height = 28\r\n    Caption = 'ปิด'\r\n    OnClick = CloseButtonClick\r\n  end\r\nend\r\n")
    doctor_pas = unit("DoctorEdit",
        "    DataSource1: TDataSource;\r\n    DBGrid1: TDBGrid;\r\n    DBEdit1: TDBEdit;\r\n"
        "    DBEdit2: TDBEdit;\r\n    SaveButton: TButton;\r\n"
        "    procedure FormCreate(Sender: TObject);\r\n    procedure SaveButtonClick(Sender: TObject);\r\n",
        "procedure TForm1.FormCreate(Sender: TObject);\r\nbegin\r\n"
        "  datarequest('select code, name, shortname, licenseno from doctor order by code');\r\n"
        "  DataSource1.DataSet := fcds;\r\nend;\r\n\r\n"
        "procedure TForm1.SaveButtonClick(Sender: TObject);\r\nbegin\r\n"
        "  if fcds.State <> 0 then fcds.Post;\r\n  applyupdate_fcds;\r\n"
        "  ShowMessage('บันทึกแล้ว');\r\nend;\r\n")
    doctor_dfm = ("object Form1: TForm1\r\n  Caption = 'แพทย์'\r\n  ClientWidth = 520\r\n"
                  "  ClientHeight = 360\r\n  OnCreate = FormCreate\r\n"
                  "  object DataSource1: TDataSource\r\n  end\r\n"
                  "  object DBGrid1: TDBGrid\r\n    Left = 8\r\n    Top = 8\r\n    Width = 504\r\n"
                  "    Height = 240\r\n    DataSource = DataSource1\r\n  end\r\n"
                  "  object DBEdit1: TDBEdit\r\n    Left = 8\r\n    Top = 260\r\n    Width = 300\r\n"
                  "    Height = 24\r\n    DataSource = DataSource1\r\n    DataField = 'name'\r\n  end\r\n"
                  "  object DBEdit2: TDBEdit\r\n    Left = 316\r\n    Top = 260\r\n    Width = 196\r\n"
                  "    Height = 24\r\n    DataSource = DataSource1\r\n    DataField = 'shortname'\r\n  end\r\n"
                  "  object SaveButton: TButton\r\n    Left = 412\r\n    Top = 320\r\n    Width = 100\r\n"
                  "    Height = 30\r\n    Caption = 'บันทึก'\r\n    OnClick = SaveButtonClick\r\n  end\r\nend\r\n")

    def blob(text):
        return Blob(text.encode("cp874"))

    global demo_script_texts
    demo_script_texts = [("clinic list", clinic_pas, clinic_dfm), ("doctor edit", doctor_pas, doctor_dfm)]
    insert("sys_app_script", ["script_name", "script_text", "script_dfm"], [
        ("clinic list", blob(clinic_pas), blob(clinic_dfm)),
        ("doctor edit", blob(doctor_pas), blob(doctor_dfm))])
    insert("doraemon", ["category", "itemname", "itemtype", "itemdata"], [
        ("SCRIPT", "clinic list", "SCRIPT", blob(clinic_pas)),
        ("SCRIPT-DFM", "clinic list", "SCRIPT-DFM", blob(clinic_dfm)),
        ("SCRIPT", "doctor edit", "SCRIPT", blob(doctor_pas)),
        ("SCRIPT-DFM", "doctor edit", "SCRIPT-DFM", blob(doctor_dfm))])


demo_scripts()


def ward_and_death_rows():
    """Inpatients in the wards, the ICNP code tables and records, inpatient drug orders and
    the death register (a generator of its own, so the rows above stay as they were)."""
    rw = random.Random(3106)
    yy = (today.year + 543) % 100
    insert("sex", ["code", "name"], [("1", "ชาย"), ("2", "หญิง")])
    insert("occupation", ["occupation", "name"], [("000", "ไม่มีอาชีพ"), ("001", "เกษตรกร"), ("002", "รับราชการ"),
                                                  ("003", "รับจ้าง"), ("004", "ค้าขาย")])
    insert("nationality", ["nationality", "name"], [("099", "ไทย"), ("048", "พม่า"), ("056", "ลาว")])
    insert("marrystatus", ["code", "name"], [("1", "โสด"), ("2", "คู่"), ("3", "หม้าย"), ("4", "หย่า")])
    # Current inpatients: a few in every ward, some with a discharge within 28 days before.
    stay, stats = [], []
    for i in range(14):
        p = patients[rw.randrange(len(patients))]
        reg = today - datetime.timedelta(days=rw.randint(0, 6))
        an = "%02d%07d" % (yy, 100 + i)
        stay.append((an, p[0], reg.isoformat(), "%02d:%02d:00" % (rw.randint(0, 23), rw.randint(0, 59)),
                     wards[i % len(wards)][0], rw.choice(["10", "20", "89"]), "01", rw.choice(doctors[:5])[0],
                     rw.choice(doctors[:5])[0]))
    insert("ipt", ["an", "hn", "regdate", "regtime", "ward", "pttype", "spclty", "admdoctor", "incharge_doctor"], stay)
    # The admissions of the visits get their statistics with the refer report's rows.
    for a in stay:
        stats.append((a[0], a[1], rw.randint(500, 30000), rw.randint(1, 6), rw.randint(1, 90), 0, 0, 0))
    insert("an_stat", ["an", "hn", "income", "admdate", "age_y", "paid_money", "rcpt_money", "remain_money"], stats)
    out.append("UPDATE patient SET admit='Y' WHERE hn IN (%s);" % ",".join(q(a[1]) for a in stay))
    insert("roomno", ["roomno", "name"], [("R%02d" % i, "ห้อง %d" % i) for i in range(1, 9)])
    insert("iptadm", ["an", "bedno", "bedtype", "roomno"],
           [(a[0], str(i + 1), "01", "R%02d" % (i % 8 + 1)) for i, a in enumerate(stay)])
    insert("dchstts", ["dchstts", "name"], [("02", "Improved"), ("03", "Not improved"), ("09", "Dead")])
    insert("dchtype", ["dchtype", "name"], [("01", "With approval"), ("04", "By transfer"), ("08", "Dead")])
    insert("finance_status", ["finance_status", "name"], [("1", "ปกติ"), ("2", "รอตรวจสอบ")])
    insert("readmit_type", ["readmit_type_id", "name"], [(1, "ภาวะแทรกซ้อนจากโรคเดิม"), (2, "กลับเป็นซ้ำ"),
                                                        (3, "วางแผนนัดมารักษาต่อ")])
    # An earlier admission of the first two inpatients, discharged within 28 days.
    back = []
    for i, a in enumerate(stay[:2]):
        reg = datetime.date.fromisoformat(a[2]) - datetime.timedelta(days=15)
        back.append(("%02d%07d" % (yy, 200 + i), a[1], reg.isoformat(), "09:00:00", a[4],
                     (reg + datetime.timedelta(days=4)).isoformat(), "11:00:00", "02"))
    insert("ipt", ["an", "hn", "regdate", "regtime", "ward", "dchdate", "dchtime", "dchstts"], back)
    # Ward drug orders of the first inpatients: one locked (verified), one not yet.
    drugs = [("1690001", "Paracetamol", "500 mg", "tab", "1T1"), ("1690002", "Amoxicillin", "500 mg", "cap", "1T3"),
             ("1690003", "Omeprazole", "20 mg", "cap", "1T1"), ("1690004", "Enalapril", "5 mg", "tab", "1T1")]
    insert("s_drugitems", ["icode", "name", "strength", "units", "istatus"], [d[:4] + ("Y",) for d in drugs])
    insert("drugusage", ["drugusage", "shortlist"], [("1T1", "รับประทานครั้งละ 1 เม็ด วันละ 1 ครั้ง หลังอาหารเช้า"),
                                                     ("1T3", "รับประทานครั้งละ 1 เม็ด วันละ 3 ครั้ง หลังอาหาร")])
    insert("ipt_medication_type", ["ipt_medication_type_id", "name"], [(1, "One day"), (2, "Continue")])
    orders, heads, lines, pays = [], [], [], []
    for i, a in enumerate(stay[:4]):
        for k, locked in enumerate(["Y", "N"]):
            no = "IR%05d" % (i * 2 + k + 1)
            orders.append((no, a[0], "IRx", a[2], "%02d:00:00" % (9 + k), a[4], locked, "Y", locked, 2, 2 * 35.0,
                           "nurse", k + 1))
            heads.append((no, k + 1))
            for n, d in enumerate(drugs[k * 2:k * 2 + 2]):
                guid = "{ICNP%04d-0000-4000-8000-%012d}" % (i, k * 10 + n)
                lines.append((guid, a[0], a[1], d[0], a[2], no, d[4], 10))
                pays.append((guid, 10, no, "P" + no))
    insert("ipt_order_no", ["order_no", "an", "order_type", "rxdate", "rxtime", "ward", "order_locked",
                            "confirm_prepare", "confirm_pay", "item_count", "amount", "entry_staff", "day_queue"], orders)
    insert("medpay_ipd_head", ["med_rx_number", "ipt_medication_type_id"], heads)
    insert("opitemrece", ["kev_guid", "an", "hn", "icode", "rxdate", "order_no", "drugusage", "qty"], lines)
    insert("medpay_ipd", ["kev_guid", "med_real_pay_qty", "med_order_number", "med_plan_number"], pays)
    # ICNP code tables: the register's names and Mini ICNP's Thai and English texts.
    problems = [("1", "เสี่ยงต่อการพลัดตกหกล้ม", "Risk for fall"), ("2", "ปวดแผลผ่าตัด", "Acute pain"),
                ("3", "เสี่ยงต่อภาวะน้ำตาลในเลือดต่ำ", "Risk for hypoglycaemia"),
                ("4", "พร่องความรู้ในการดูแลตนเอง", "Knowledge deficit")]
    insert("micnp_problem", ["micnp_problem_id", "micnp_problem_name", "micnp_problem_thainame",
                             "micnp_problem_engname"], [(c, n, n, e) for c, n, e in problems])
    reasons = [("1", "1", "อายุมากกว่า 65 ปี"), ("1", "2", "ได้รับยานอนหลับ"), ("2", "3", "ปวดแผล pain score 7"),
               ("3", "4", "ได้รับอินซูลิน"), ("4", "5", "ผู้ป่วยซักถามเรื่องโรค")]
    insert("micnp_reason", ["micnp_problem_id", "micnp_reason_id", "micnp_reason_name", "micnp_reason_topic",
                            "micnp_reason_thainame"], [(p, r, n, n, n) for p, r, n in reasons])
    plan_list = [("A-0001", "ประเมินความเสี่ยงต่อการพลัดตกทุกเวร"), ("A-0002", "ยกไม้กั้นเตียงขึ้นทุกครั้ง"),
                 ("A-0003", "ประเมินความปวดทุก 4 ชั่วโมง"), ("A-0004", "ให้ยาแก้ปวดตามแผนการรักษา"),
                 ("B-0001", "ตรวจระดับน้ำตาลก่อนอาหาร"), ("B-0002", "สอนอาการของภาวะน้ำตาลต่ำ"),
                 ("C-0001", "ให้ความรู้เรื่องโรคและการปฏิบัติตัว")]
    insert("micnp_plan_list", ["micnp_plan_id", "micnp_plan_name"], plan_list)
    names = dict(plan_list)
    plans = [("1", "1", "A-0001"), ("1", "2", "A-0002"), ("2", "3", "A-0003"), ("2", "3", "A-0004"),
             ("3", "4", "B-0001"), ("3", "4", "B-0002"), ("4", "5", "C-0001")]
    insert("micnp_plan", ["micnp_problem_id", "micnp_reason_id", "micnp_plan_id", "micnp_plan_name"],
           [(p, r, c, names[c]) for p, r, c in plans])
    results = [("1", "1", "A-0001", "1", "ไม่เกิดการพลัดตกหกล้ม"), ("2", "3", "A-0003", "2", "pain score ลดลงน้อยกว่า 4"),
               ("3", "4", "B-0001", "3", "ไม่เกิดภาวะน้ำตาลต่ำ"), ("4", "5", "C-0001", "4", "ผู้ป่วยอธิบายการปฏิบัติตัวได้")]
    insert("micnp_result", ["micnp_problem_id", "micnp_reason_id", "micnp_plan_id", "micnp_result_id",
                            "micnp_result_name"], results)
    # Mini ICNP records of the first inpatients of each ward.
    recs, pdata, rdata, ldata, sdata = [], [], [], [], []
    pid = did = 0
    for a in stay[:6]:
        recs.append((a[0], a[2], "08:00:00", "nurse", today.isoformat() + " 08:30:00"))
        for prob in rw.sample(problems, 2):
            pid += 1
            pdata.append((a[0], str(pid), prob[0], prob[1]))
            for p, r, n in [x for x in reasons if x[0] == prob[0]][:1]:
                did += 1
                rdata.append((str(pid), str(did), r, n))
            for p, r, c in [x for x in plans if x[0] == prob[0]]:
                did += 1
                ldata.append((str(pid), str(did), c, names[c]))
            for res in [x for x in results if x[0] == prob[0]]:
                did += 1
                sdata.append((str(pid), str(did), res[3]))
    insert("micnp", ["an", "found_date", "found_time", "loginname", "save_date"], recs)
    insert("micnp_problemdata", ["an", "micnp_problemdata_id", "micnp_problem_id", "micnp_problem_thainame"], pdata)
    insert("micnp_reasondata", ["micnp_problemdata_id", "micnp_reasondata_id", "micnp_reason_id",
                                "micnp_reason_thainame"], rdata)
    insert("micnp_plandata", ["micnp_problemdata_id", "micnp_plandata_id", "micnp_plan_id",
                              "micnp_plandata_thainame"], ldata)
    insert("micnp_resultdata", ["micnp_problemdata_id", "micnp_resultdata_id", "micnp_result_id"], sdata)
    # The death register: cause groups, newborn causes and two recorded deaths.
    insert("rpt_504_name", ["id", "name1"], [
        (1, "โรคติดเชื้อและปรสิต"), (2, "เนื้องอก (รวมมะเร็ง)"), (3, "โรคระบบไหลเวียนเลือด"),
        (4, "โรคระบบหายใจ"), (5, "อุบัติเหตุและการเป็นพิษ"), (6, "อื่น ๆ")])
    insert("newborn_death_cuase", ["newborn_death_cause_id", "name"], [
        (1, "ภาวะขาดออกซิเจน"), (2, "คลอดก่อนกำหนด"), (3, "ความพิการแต่กำเนิด"), (4, "ติดเชื้อ")])
    deaths = []
    for n, p in enumerate(patients[-2:], 1):
        day = today - datetime.timedelta(days=(n - 1) * 3)
        deaths.append((n, p[0], day.isoformat(), day.isoformat(), "04:%02d:00" % (10 * n), n, "I219", 3,
                       "โรคระบบไหลเวียนเลือด", "1", 3, p[7], "N", 0))
        out.append("UPDATE patient SET death='Y', deathday=%s, death_code504='3', death_diag='I219' WHERE hn=%s;"
                   % (q(day.isoformat()), q(p[0])))
    insert("icd101", ["code", "name", "tname"], [("I219", "Acute myocardial infarction, unspecified",
                                                   "กล้ามเนื้อหัวใจตายเฉียบพลัน")])
    insert("death", ["death_id", "hn", "last_update", "death_date", "death_time", "death_number", "death_diag_1",
                     "death_cause", "death_cause_text", "death_place", "death_source", "cid", "nopreg",
                     "newborn_death_cause_id"], deaths)
    insert("serial", ["name", "serial_no"], [("death_id", len(deaths)), ("micnp_problemdata_id", pid),
                                             ("micnp_reasondata_id", did), ("micnp_plandata_id", did),
                                             ("micnp_resultdata_id", did), ("micnp_reason_id", 5),
                                             ("micnp_result_id", 4)])
    # Prints of the ICNP record, the death register and the drug sticker.
    micnp_sql = ('select r.an, r.no, r.problem, r.plan, r.result, concat(p.pname, p.fname, " ", p.lname) as ptname\n'
                 'from micnp_report1 r left join ipt i on i.an = r.an left join patient p on p.hn = i.hn\n'
                 'where "nurse" in (r.fid, r.an)\norder by r.an, r.fsort')
    micnp_report = report(210079, 296863, [
        band("TppHeaderBand", "ppHeaderBand1", 16000, [
            component("TppLabel", "TitleLabel", 0, 0, 199000, 8000, 14, True, caption="แผนการพยาบาล ICNP",
                      align="taCentered"),
            component("TppDBText", "ANText", 0, 9000, 40000, 6000, 10, field="an"),
            component("TppDBText", "NameText", 42000, 9000, 150000, 6000, 10, field="ptname")]),
        band("TppDetailBand", "ppDetailBand1", 30000, [
            component("TppDBText", "NoText", 0, 0, 8000, 6000, 10, field="no"),
            component("TppDBMemo", "ProblemMemo", 9000, 0, 60000, 28000, 10, field="problem"),
            component("TppDBMemo", "PlanMemo", 70000, 0, 65000, 28000, 10, field="plan"),
            component("TppDBMemo", "ResultMemo", 136000, 0, 63000, 28000, 10, field="result")])])
    death_sql = ('select d.death_number, p.hn, concat(p.pname, p.fname, " ", p.lname) as ptname,\n'
                 'concat(date_format(p.deathday, "%%d/%%m/"), year(p.deathday) + 543) as deathday, r.name1, i.name as icdname\n'
                 'from patient p left join death d on d.hn = p.hn left join rpt_504_name r on r.id = p.death_code504\n'
                 'left join icd101 i on i.code = p.death_diag\nwhere p.hn = "%s"' % patients[-1][0])
    death_id_sql = death_sql.replace('where p.hn = "%s"' % patients[-1][0], 'where d.death_id = "1"')
    def death_form(title):
        return report(210079, 148000, [band("TppDetailBand", "ppDetailBand1", 60000, [
            component("TppLabel", "TitleLabel", 0, 0, 199000, 8000, 14, True, caption=title, align="taCentered"),
            component("TppLabel", "NoLabel", 0, 12000, 40000, 6000, caption="เลขทะเบียน"),
            component("TppDBText", "NoText", 42000, 12000, 40000, 6000, field="death_number"),
            component("TppLabel", "HNLabel", 0, 19000, 40000, 6000, caption="HN"),
            component("TppDBText", "HNText", 42000, 19000, 40000, 6000, field="hn"),
            component("TppDBText", "NameText", 0, 26000, 199000, 6000, 12, True, field="ptname"),
            component("TppLabel", "DayLabel", 0, 33000, 40000, 6000, caption="วันที่เสียชีวิต"),
            component("TppDBText", "DayText", 42000, 33000, 60000, 6000, field="deathday"),
            component("TppLabel", "CauseLabel", 0, 40000, 40000, 6000, caption="สาเหตุ"),
            component("TppDBText", "CauseText", 42000, 40000, 150000, 6000, field="name1"),
            component("TppDBText", "IcdText", 42000, 47000, 150000, 6000, field="icdname")])])
    sticker_sql = ('select concat(p.pname, p.fname, " ", p.lname) as ptname, o.an, s.name as drugname, s.strength,\n'
                   'u.shortlist, o.qty from opitemrece o left join patient p on p.hn = o.hn\n'
                   'left join s_drugitems s on s.icode = o.icode left join drugusage u on u.drugusage = o.drugusage\n'
                   'where o.an = "%s" and o.order_no = "%s" and o.icode = "%s"' % (lines[0][1], lines[0][5], lines[0][3]))
    sticker = report(80000, 50000, [band("TppDetailBand", "ppDetailBand1", 40000, [
        component("TppDBText", "NameText", 0, 0, 70000, 6000, 11, True, field="ptname"),
        component("TppDBText", "ANText", 0, 7000, 30000, 5000, 9, field="an"),
        component("TppDBText", "DrugText", 0, 13000, 50000, 6000, 11, True, field="drugname"),
        component("TppDBText", "StrengthText", 51000, 13000, 19000, 6000, 9, field="strength"),
        component("TppDBText", "UsageText", 0, 20000, 70000, 6000, 9, field="shortlist"),
        component("TppDBText", "QtyText", 0, 27000, 20000, 6000, 9, field="qty")])], margin=3000)
    stamp = today.isoformat() + " 08:00:00"
    insert("reporttemplate", ["name", "module", "db", "template", "sqltext", "sqlparam", "script", "script_dfm",
                              "ignore_presetvalue", "last_update", "report_version"], [
        ("REPORT-MICNP", "ICNP", "MySQL", micnp_report, micnp_sql.replace("\n", "\r\n"),
         param_items(micnp_sql, [("ผู้พิมพ์ หรือ AN", "nurse")]), "", "", "N", stamp, 1.0),
        ("FORM-DEATH-1", "Death", "MySQL", death_form("ทะเบียนผู้เสียชีวิต"), death_sql.replace("\n", "\r\n"),
         param_items(death_sql, [("HN", patients[-1][0])]), "", "", "N", stamp, 1.0),
        ("FORM-PATIENT-DEATH-1", "Death", "MySQL", death_form("ข้อมูลการเสียชีวิต"),
         death_id_sql.replace("\n", "\r\n"), param_items(death_id_sql, [("death_id", "1")]), "", "", "N", stamp, 1.0),
        ("FORM-Sticker-IPD-Detail-for-Ward", "IPD", "MySQL", sticker, sticker_sql.replace("\n", "\r\n"),
         param_items(sticker_sql, [("AN", lines[0][1]), ("order_no", lines[0][5]), ("icode", lines[0][3])]),
         "", "", "N", stamp, 1.0)])
    # The nurse keeps the ward's ICNP records and works the inpatient list.
    more = "[IPT2][ICNP_DEL][DELETE_MICNP][ICNP_CONFIG][Death_Form]"
    out.append("UPDATE opdgroup SET accessright=concat(accessright, %s) WHERE groupname='พยาบาล';" % q(more))
    out.append("UPDATE opduser SET accessright=concat(accessright, %s) WHERE loginname='nurse';" % q(more))


ward_and_death_rows()


def dw_rows():
    """The DW server's rows: users with online rights, and the shared lists of the area."""
    insert("opdconfig", ["hospitalcode", "hospitalname"], [(HOSP, "โรงพยาบาลสาธิตราเวล")])
    insert("hospcode", ["hospcode", "hosptype", "name", "chwpart", "amppart", "tmbpart"], hospcodes)
    insert("pttype", ["pttype", "name"], [("10", "ชำระเงินเอง"), ("20", "ข้าราชการ"), ("30", "บัตรทอง")])
    online = "[][ONLINE_PATIENT_ALLERGY_LIST][ONLINE_APPOINTMENT_ONLINE][ONLINE_SURVEILLANCE_LIST][ONLINE_REFER_CENTRAL]"
    insert("opduser", ["loginname", "name", "accessright", "hospcode", "online_status"], [
        ("admin", "ผู้ดูแลระบบ สาธิต", "[][ADMIN]", HOSP, 2), ("nurse", "พยาบาล มาลี ศรีสุข", online, HOSP, 2)])
    insert("online_status", ["online_status_id", "name"], [(0, "ยังไม่ขอใช้สิทธิ์"), (1, "รออนุมัติ"), (2, "อนุมัติแล้ว")])
    near = [("40", "01", "01"), ("40", "01", "02")]
    names = [("นาย", "บุญส่ง", "มีสุข"), ("นาง", "สมพร", "ทองคำ"), ("นางสาว", "อรทัย", "ใจงาม"), ("นาย", "ประยุทธ", "แก้วดี")]
    shared = lambda n: n[0] + n[1] + " " + n[2][:3] + "XXX"
    insert("dw_opd_allergy", ["cid", "mainhospcode", "agent", "ptname", "ptaddress", "chwpart", "amppart", "tmbpart"],
           [(cid(), "03001", agent, shared(n), "%d หมู่ %d ต.สำราญx" % (10 + i, i + 1)) + near[i % 2]
            for i, (n, agent) in enumerate(zip(names, ["AMOXICILLIN", "DICLOFENAC", "CO-TRIMOXAZOLE", "CEFTRIAXONE"]))])
    insert("surveillance_patient", ["cid", "mainhospcode", "Chornic", "clinic_name", "ptname", "DateDiag", "ptaddress",
                                    "note", "chwpart", "amppart", "tmbpart"],
           [(cid(), "03001", 1 + i % 2, ["คลินิกเบาหวาน", "คลินิกความดันโลหิตสูง"][i % 2], shared(n),
             (today - datetime.timedelta(days=400 + 50 * i)).isoformat(), "%d หมู่ %d x" % (20 + i, i + 1), "")
            + near[i % 2] for i, n in enumerate(names)])
    insert("not_appointment", ["vn", "mainhospcode", "hospname", "ptname", "nextdate", "nexttime",
                               "ptaddress", "clinic_name", "doctor_name", "vstdate", "department", "visit_count", "cid",
                               "chwpart", "amppart", "tmbpart"],
           [("6912%08d" % i, "03001", "สถานีอนามัยบ้านสำราญ", shared(n), (today - datetime.timedelta(days=3 + i)).isoformat(), "09:00:00",
             "%d หมู่ %d x" % (30 + i, i + 1), "คลินิกเบาหวาน", "นพ.สมชาย ใจดี",
             (today - datetime.timedelta(days=60)).isoformat(), "OPD", 1 + i, cid()) + near[i % 2]
            for i, n in enumerate(names)])
    insert("dw_refer_person_refer_cause", ["person_refer_cause_id", "person_refer_cause_name"],
           [(1, "เกินศักยภาพ"), (2, "ผู้ป่วยต้องการ"), (3, "ตามสิทธิการรักษา")])
    insert("dw_refer_person_refer_point", ["person_refer_point_id", "person_refer_point_name"],
           [(1, "OPD"), (2, "ER"), (3, "IPD")])
    insert("dw_refer_person_refer_type", ["person_refer_type_id", "person_refer_type_name"],
           [(1, "ส่งต่อเพื่อรักษา"), (2, "ส่งต่อเพื่อวินิจฉัย")])
    insert("dw_refer_person_refer_status", ["person_refer_status_id", "person_refer_status_name"],
           [(1, "ส่งตัว"), (2, "รับตัวแล้ว")])
    p = patients[0]
    insert("dw_refer_person", ["person_guid", "hospcode", "cid", "pname", "fname", "lname", "birthdate", "chwpart",
                               "amppart", "tmbpart", "pttype"],
           [("{DEMO-REFER-1}", HOSP, p[7], p[1], p[2], p[4], p[5], p[13], p[12], p[11], "10")])
    insert("dw_refer_person_refer", ["person_refer_id", "person_guid", "cid", "refer_date", "refer_time",
                                     "refer_from_hospcode", "refer_to_hospcode", "person_refer_status_id",
                                     "refer_staff_name", "refer_note", "person_refer_cause_id", "person_refer_point_id",
                                     "person_refer_type_id", "pttype"],
           [(1, "{DEMO-REFER-1}", p[7], today.isoformat(), "10:15:00", HOSP, "03001", 1, "พยาบาล มาลี ศรีสุข",
             "ส่งกลับรักษาต่อใกล้บ้าน", 2, 1, 1, "10")])
    insert("serial", ["name", "serial_no"], [("person_refer_id", 1), ("www_doctor_id", 2), ("script_center_id", 2)])
    insert("www_scriptcenter", ["id", "name", "pas", "dfm", "staff", "hcode", "version", "create_date",
                                "download_count", "comment", "approve", "module", "last_update", "no_override"],
           [(1 + i, name, Blob(pas.encode("cp874")), Blob(dfm.encode("cp874")), "ผู้ดูแลระบบ สาธิต", HOSP, 1, today.isoformat() + " 08:00:00", 0,
             comment, "Y", "Script", today.isoformat() + " 08:00:00", "N")
            for i, ((name, pas, dfm), comment) in enumerate(zip(demo_script_texts,
                                                                ["รายชื่อคลินิก", "แก้ไขข้อมูลแพทย์"]))])
    insert("www_doctor", ["doctor_id", "hospcode", "code", "name", "active"],
           [(1, HOSP, "0001", "นพ.สมชาย ใจดี", "Y"), (2, HOSP, "0002", "พญ.สุดารัตน์ แสงทอง", "Y")])
    insert("www_user", ["user_id", "name", "surname", "tel", "mobile", "email", "address"],
           [(1, "วันดี", "มีสุข", "043000000", "0810000000", "wandee@example.org", "12 หมู่ 1 ต.ในเมือง"),
            (2, "สมศักดิ์", "ทองดี", "", "0820000000", "", "7 หมู่ 2 ต.สำราญ")])
    insert("www_oapp_status", ["status_code", "name"], [(1, "รอยืนยัน"), (2, "ยืนยันแล้ว"), (3, "ปฏิเสธ")])
    insert("www_oapp_request", ["req_id", "hospcode", "doctor_id", "user_id", "from_date", "from_time", "to_date",
                                "to_time", "comment", "req_date", "status_code"],
           [(1 + i, HOSP, 1 + i % 2, 1 + i % 2, (today + datetime.timedelta(days=i)).isoformat(), "09:00:00",
             (today + datetime.timedelta(days=i)).isoformat(), "12:00:00", c,
             (today - datetime.timedelta(days=1)).isoformat(), 1)
            for i, c in enumerate(["ขอพบแพทย์เพื่อติดตามผลเลือด", "ขอรับยาต่อเนื่อง", "ปวดหลังเรื้อรัง"])])


def office_registers_2():
    """Thai traditional medicine visits of today, telephone calls, students and scheduled
    sounds (a generator of its own, so the rows above stay as they were)."""
    import math
    import struct
    ro = random.Random(4112)
    insert("spclty", ["spclty", "name"], [("11", "แพทย์แผนไทย")])
    insert("znbdepartment", ["depcode", "department"], [("009", "ห้องแพทย์แผนไทย")])
    insert("ovstost", ["ovstost", "name"], [("01", "รอตรวจ"), ("02", "ตรวจแล้ว"), ("03", "รับยาแล้ว")])
    ttm, services, rx, lists = [], [], [], []
    for n in range(8):
        p = ro.choice(patients)
        seq = 3000 + n * 240
        vn = vn_for(today, seq)
        t = "%02d:%02d:00" % (8 + n // 2, (n % 2) * 30)
        ttm.append((vn, p[0], today.isoformat(), t, 100 + n, "11", "10", "009", t, 1 if n == 3 else 0,
                    "02" if n < 3 else "01"))
        if n < 3:
            services.append(("DN%06d" % (n + 1), vn, p[0], today.isoformat(), 1))
            lists.append((vn, ro.choice(["นวดไทย", "ประคบสมุนไพร", "อบสมุนไพร"])))
            rx.append((vn, "Y" if n < 2 else "N"))
    insert("ovst", ["vn", "hn", "vstdate", "vsttime", "oqueue", "spclty", "pttype", "cur_dep", "cur_dep_time",
                    "pt_priority", "ovstost"], ttm)
    insert("dtmain", ["dn", "vn", "hn", "vstdate", "tm_no"], services)
    insert("dt_list", ["vn", "dt_list"], lists)
    insert("rx_operator", ["vn", "pay"], rx)

    # Departments come with the user manager's rows (5 is the finance office).
    insert("pabx_map", ["tel_number", "hospital_department_id", "staff_login"],
           [("201", 5, "admin"), ("202", 2, "nurse"), ("203", 1, "admin")])
    calls = []
    for back in range(10, -1, -1):
        day = today - datetime.timedelta(days=back)
        for k in range(ro.randint(3, 6)):
            calls.append((len(calls) + 1, day.isoformat(), "%02d:%02d" % (8 + k, ro.randint(0, 59)),
                          ro.choice(["PBX", "PBX", "PBX", "BRD"]), "%02d" % (k + 1), "80%d" % ro.randint(1, 4),
                          ro.choice(["201", "202", "203", "204"]), "08%08d" % ro.randint(0, 99999999),
                          "00:%02d:%02d" % (ro.randint(0, 15), ro.randint(0, 59)),
                          ro.choice([None, None, "ธนาคารกรุงไทย", "สสจ.ขอนแก่น"])))
    insert("pabx_log", ["pabx_id", "tel_date", "tel_time", "tel_class", "num_of_day", "line", "station", "dialled",
                        "duration", "tel_to"], calls)

    students = []
    for i in range(1, 13):
        sex = ro.choice("12")
        age = ro.randint(7, 14)
        students.append((i, cid(), sex, (today - datetime.timedelta(days=age * 365 + ro.randint(0, 364))).isoformat(),
                         ro.randint(1, 3), age - 6, 1, ro.choice(male if sex == "1" else female), ro.choice(last),
                         round(ro.uniform(20, 50), 1), round(ro.uniform(115, 160), 1)))
    insert("student", ["student_id", "pid", "sex", "birthday", "school_id", "school_class_id", "school_type_id",
                       "fname", "lname", "weigth", "heigth"], students)

    def chime(freq):
        rate, samples = 8000, 4000
        data = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * freq * i / rate) * (1 - i / samples)))
                        for i in range(samples))
        return Blob(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" +
                    struct.pack("<I", len(data)) + data)
    insert("sound", ["sid", "sname", "sfile", "stype"], [
        ("00001", "เสียงเรียกพยาบาล", chime(660), "wav"), ("00002", "ประกาศเวลาเยี่ยม", chime(880), "wav"),
        ("00003", "เสียงพักเที่ยง", chime(440), "wav")])
    insert("soundplay", ["soundplay_id", "sid", "ward", "day", "start_time"], [
        (1, "00002", "01", "", "10:00:00"), (2, "00002", "02", "", "15:00:00"), (3, "00003", "03", "", "12:00:00"),
        (4, "00001", "04", "1", "08:00:00")])
    insert("serial", ["name", "serial_no"], [("pabx_id", len(calls)), ("student_id", len(students)), ("sid", 3),
                                             ("soundplay_id", 4)])


office_registers_2()


def office_registers_i():
    """Incoming documents, supplies orders and stock, car trips, IT requests and discharge
    plans, around today so every list shows rows when it opens (a generator of its own,
    so the rows above stay as they were)."""
    ro = random.Random(24)
    day = lambda n: today - datetime.timedelta(days=n)
    stamp = lambda d, h, m=0: "%s %02d:%02d:00" % (d.isoformat(), h, m)
    insert("book_file", ["file_position_id", "file_name"], [(1, "ตู้เอกสาร 1"), (2, "ตู้เอกสาร 2"), (3, "แฟ้มหนังสือเวียน")])
    insert("book_depart", ["OfficeNo", "depart"], [(1, "งานธุรการ"), (2, "กลุ่มการพยาบาล"), (3, "งานบริหารทั่วไป")])
    insert("book_suboffice", ["officeno", "name"], [("01", "กลุ่มการพยาบาล"), ("02", "ฝ่ายบริหารทั่วไป"),
                                                   ("03", "กลุ่มงานเภสัชกรรม"), ("04", "ฝ่ายส่งเสริมสุขภาพ")])
    insert("book_codeoffice", ["codeoffice"], [("ขก 0032",), ("ขก 0027",), ("สธ 0201",)])
    senders = ["สำนักงานสาธารณสุขจังหวัด", "สำนักงานสาธารณสุขอำเภอ", "ที่ว่าการอำเภอ", "กระทรวงสาธารณสุข"]
    topics = ["ขอเชิญประชุมประจำเดือน", "แจ้งแนวทางการรายงานข้อมูล", "ขอความร่วมมือรณรงค์ฉีดวัคซีน",
              "ขอส่งรายชื่อผู้เข้าอบรม", "แจ้งกำหนดการตรวจราชการ", "ขออนุมัติเดินทางไปราชการ"]
    books, units = [], []
    for i in range(12):
        d = day(11 - i)
        saved = stamp(d, 9 + i % 6, 10)
        no = i + 1
        complete = None if i % 5 == 0 else ("0" if i % 4 == 0 else "1")
        due = (today + datetime.timedelta(days=3)).isoformat() if i in (9, 11) else None
        books.append((no, saved, stamp(d - datetime.timedelta(days=2), 0), "%s/%d" % (ro.choice(["ขก 0032", "ขก 0027"]), 100 + i),
                      "ด่วน" if i % 3 == 0 else "ปกติ", "หนังสือ", ro.choice(senders), "ผอ.รพ.สาธิตราเวล",
                      topics[i % len(topics)], "แจ้งเวียน", "สมศรี ธุรการ", 1 + i % 3, 1 + i % 3, due,
                      "ติดตามคำตอบ" if due else None, complete, "ปกติ"))
        units.append((no, saved, "0%d" % (1 + i % 4), stamp(d, 14)))
    insert("book_rcv", ["idreceive", "savedatetime", "rcvdatetime", "bookno", "piority", "mediatype", "bookfrom",
                        "subject", "detail", "action", "rcvname", "file_position", "office_no", "duedate",
                        "duedate_message", "complete", "hidden_level"], books)
    insert("book_tooffice", ["idreceive", "savedatetime", "office_no", "rcvdatetime"], units)

    insert("psd_pgroup", ["id", "name"], [("1", "วัสดุสำนักงาน"), ("2", "วัสดุงานบ้านงานครัว"), ("3", "วัสดุคอมพิวเตอร์")])
    insert("psd_supplier", ["id", "name"], [("1", "หจก.ขอนแก่นพาณิชย์"), ("2", "บริษัท ไอทีซัพพลาย จำกัด")])
    insert("psd_man", ["id", "name"], [("111", "นางสาวสมใจ ขอซื้อ"), ("222", "นายพัสดุ รักงาน"), ("333", "นางตรวจรับ ถูกต้อง"),
                                       ("444", "นางบัญชี ละเอียด"), ("999", "นายแพทย์ผู้อำนวยการ")])
    insert("psd_budget", ["id", "name"], [("1", "เงินบำรุง"), ("2", "งบประมาณ")])
    psd = [(1, "กระดาษ A4 80 แกรม", "รีม", 115.0, "1"), (2, "หมึกพิมพ์เลเซอร์", "กล่อง", 2450.0, "3"),
           (3, "แฟ้มเอกสาร", "โหล", 180.0, "1"), (4, "น้ำยาล้างจาน", "แกลลอน", 95.5, "2")]
    insert("psd_product", ["id", "name", "punit", "pprice", "ptype"], psd)
    orders, lines = [], []
    for i in range(3):
        d = day(10 - 4 * i)
        oid = "%02d%02d%02d%02d0000" % ((d.year + 543) % 100, d.month, d.day, 9 + i)
        chosen = ro.sample(psd, 2)
        qty = [ro.randint(2, 20) for _ in chosen]
        total = round(sum(q * p[3] for q, p in zip(qty, chosen)), 4)
        vat = round(total - total / 1.07, 4)
        orders.append((oid, stamp(d, 9 + i), "ขออนุมัติซื้อ", chosen[0][4], "1", "ผอ.รพ.สาธิตราเวล",
                       "ปริมาณที่มีอยู่ไม่เพียงพอ", "111", "222", "444", "999", "333", "1", "1", "1",
                       "ขก 0032.301/%d" % (10 + i), str(d.year + 543), total, vat, round(total - vat, 4)))
        lines += [(oid, p[0], q, p[3]) for q, p in zip(qty, chosen)]
    insert("psd_order", ["id", "datetime", "name", "pgroup", "supplier", "reqto", "reason", "orderby", "orderman",
                         "order_acc", "order_boss", "order_add", "ordertype", "budget_id", "budget", "no", "yearbudget",
                         "total", "vat", "totalall"], orders)
    insert("psd_order_detail", ["id", "pcode", "pvalue", "pprice"], lines)
    insert("supplier", ["code", "name"], [("S01", "หจก.ขอนแก่นพาณิชย์"), ("S02", "ร้านเวชภัณฑ์สาธิต")])
    insert("customer", ["code", "name"], [("C01", "หอผู้ป่วยอายุรกรรมชาย"), ("C02", "ห้องฉุกเฉิน"), ("C03", "งานผู้ป่วยนอก")])
    insert("employee", ["id", "name"], [("E01", "นายพัสดุ รักงาน"), ("E02", "นางสาวคลัง ดูแล")])
    insert("product_group", ["gcode", "gname"], [("01", "วัสดุการแพทย์"), ("02", "วัสดุสำนักงาน"), ("03", "วัสดุงานบ้าน")])
    ins, outs, cards = [], [], []
    for i in range(3):
        d = day(20 - 5 * i)
        sid = "%02d%02d%02d080000" % ((d.year + 543) % 100, d.month, d.day)
        ins.append((sid, stamp(d, 8), "IV-%04d" % (100 + i), "S0%d" % (1 + i % 2), "E01"))
        for j, pcode in enumerate(["P000%d" % (1 + (i * 2 + k) % 8) for k in range(2)]):
            cards.append((sid, "1", "LOT-%s-%d" % (sid, j), pcode, round(ro.uniform(5, 80), 2), ro.randint(50, 400), None))
    for i in range(2):
        d = day(6 - 3 * i)
        oid = "%02d%02d%02d130000" % ((d.year + 543) % 100, d.month, d.day)
        outs.append((oid, stamp(d, 13), "REQ-%04d" % (20 + i), "C0%d" % (1 + i), "E02"))
        src = cards[i * 2]
        cards.append((oid, "2", src[2], src[3], src[4], None, 10 + 5 * i))
    insert("stockin", ["stockin_id", "indate", "doc_no", "supplier_no", "recieve_by"], ins)
    insert("stockout", ["stockout_id", "outdate", "doc_no", "customer_no", "send_by"], outs)
    insert("stockcard", ["stock_id", "stocktype", "lot_id", "pcode", "cprice", "r_qty", "s_qty"], cards)

    # Departments 1-5 come with the user management rows.
    more = [(6, "ฝ่ายบริหารทั่วไป"), (7, "กลุ่มการพยาบาล"), (8, "กลุ่มงานเภสัชกรรม")]
    insert("hospital_department", ["id", "name"], more)
    deps = [(1, "งานเทคโนโลยีสารสนเทศ"), (2, "งานผู้ป่วยนอก"), (3, "องค์กรแพทย์"), (4, "งานเวชระเบียน"),
            (5, "งานการเงิน")] + more
    insert("car", ["car_no", "car_brand"], [("กข 1234", "โตโยต้า ไฮลักซ์"), ("นข 5678", "นิสสัน เออร์แวน")])
    insert("car_driver", ["driver_id", "driver_name"], [(1, "นายสมพงษ์ ขับดี"), (2, "นายประยูร ปลอดภัย")])
    insert("activity", ["activity_id", "activity_name", "activity_unit", "hospital_department_id"],
           [(1, "ประชุม/อบรม", "ครั้ง", 5), (2, "ส่งต่อผู้ป่วย", "ราย", 6), (3, "รับยาและเวชภัณฑ์", "ครั้ง", 7),
            (4, "ออกหน่วยเยี่ยมบ้าน", "ครั้ง", 2)])
    insert("car_oilshop", ["shop_code", "name"], [("01", "ปั๊มหน้าโรงพยาบาล"), ("02", "ปั๊มสหกรณ์การเกษตร")])
    trips, riders = [], []
    places = ["สสจ.ขอนแก่น", "รพ.ศูนย์ขอนแก่น", "คลังยาจังหวัด", "บ้านสำราญ หมู่ 1"]
    for i in range(8):
        # Trips of the last days, two today and two booked for the next days.
        d = day(3 - i) if i < 4 else (today if i < 6 else today + datetime.timedelta(days=i - 5))
        back = d + datetime.timedelta(days=1 if i == 1 else 0)
        meter = 45000 + 120 * i
        trips.append((i + 1, d.isoformat(), "%02d:00:00" % (8 + i % 3), back.isoformat(), "%02d:30:00" % (14 + i % 3),
                      ro.choice(["กข 1234", "นข 5678"]), 1 + i % 2, 1 + i % 4, "หัวหน้างาน", 1 + i % 4, places[i % 4],
                      "เดินทางไปราชการ %d" % (i + 1), None, meter, meter + ro.randint(20, 110), 30 if i % 2 else None,
                      1050 if i % 2 else None, None, None, "RC-%03d" % i if i % 2 else None, "01" if i % 2 else None))
        riders += [(i + 1, 1 + (i + k) % 7) for k in range(2)]
    insert("car_log", ["car_log_id", "go_date", "go_time", "back_date", "back_time", "car_no", "driver_id",
                       "request_by_department_id", "request_by", "activity_id", "to_place", "subject", "passenger",
                       "meter_go", "meter_back", "oil_refill", "oil_price", "repair_price", "repair_detail", "bill_no",
                       "oilshop_code"], trips)
    insert("car_passenger", ["car_log_id", "department_id"], riders)
    insert("it_maintenance_piority", ["piority_id", "name"], [(1, "ด่วนมาก"), (2, "ด่วน"), (3, "ปกติ")])
    insert("it_maintenance_importance", ["importance_id", "name"], [(1, "สูง"), (2, "กลาง"), (3, "ต่ำ")])
    insert("it_maintenance_group", ["group_id", "name"], [(1, "ฮาร์ดแวร์"), (2, "ซอฟต์แวร์"), (3, "เครือข่าย")])
    problems = [("เครื่องพิมพ์กระดาษติด", "ลูกยางดึงกระดาษสึก", "เปลี่ยนลูกยาง"),
                ("เข้าโปรแกรมไม่ได้", "รหัสผ่านหมดอายุ", "ตั้งรหัสผ่านใหม่"),
                ("อินเทอร์เน็ตช้า", "สวิตช์ร้อนเกิน", "ย้ายสวิตช์ไปที่ระบายอากาศ"),
                ("จอภาพดับ", "สายสัญญาณหลวม", "เปลี่ยนสายสัญญาณ")]
    its = []
    for i in range(5):
        d = day(4 - i) if i < 4 else today
        p = problems[i % 4]
        its.append((i + 1, d.isoformat(), "%02d:15:00" % (9 + i), ro.choice(["พยาบาล มาลี", "เภสัชกร วิชัย"]),
                    deps[i % 5][1], "ผู้ดูแลระบบ สาธิต", p[0], 1 + i % 3, 1 + i % 3, 1 + i % 3, "ช่างไอที สมชาติ",
                    p[1], p[2], "ใช้งานได้ปกติ" if i < 4 else None, d.isoformat() if i < 4 else None,
                    "15:00:00" if i < 4 else None, 150.0 if i == 0 else 0, 100 if i < 4 else 30))
    insert("it_maintenance", ["maintenance_id", "inform_date", "inform_time", "inform_by", "inrorm_dep", "recieve_by",
                              "maintenance_promblem", "maintenance_piority_id", "maintenance_importance_id",
                              "maintenance_group_id", "maintenance_by", "maintenance_reson", "maintenance_todo",
                              "maintenance_result", "finish_date", "finish_time", "budget", "finish_progress"], its)

    insert("dcplan_problem", ["code", "name"], [("01", "แผลกดทับ"), ("02", "ใส่สายให้อาหาร"), ("03", "ใส่สายสวนปัสสาวะ"),
                                                ("04", "ผู้ป่วยติดเตียง"), ("99", "อื่น ๆ")])
    insert("dcplan_result", ["code", "name"], [("01", "ดีขึ้น"), ("02", "คงที่"), ("03", "แย่ลง"), ("04", "เสียชีวิต"),
                                               ("99", "อื่น ๆ")])
    plans = []
    gone = [a for a in admits if a[5] is not None]
    for i, a in enumerate(gone[:5]):
        disc = today if i < 3 else datetime.date.fromisoformat(a[5])
        prob = "99" if i == 2 else "0%d" % (1 + i % 4)
        res = "99" if i == 4 else "0%d" % (1 + i % 3)
        plans.append((str(i + 1), "HHC-R%03d" % (i + 1), a[1], a[0], dict(wards)[a[8]], ro.choice(icd)[1], disc.isoformat(),
                      prob, "ดูแลท่อเจาะคอ" if prob == "99" else None, "08%08d" % ro.randint(0, 99999999),
                      ro.choice(["03001", "03002", "03003"]), "043-%06d" % ro.randint(0, 999999), res,
                      "ย้ายไปอยู่กับบุตร" if res == "99" else None, (today + datetime.timedelta(days=7)).isoformat()))
    insert("dcplan", ["hhc", "hhcrefer", "hn", "an", "ward", "dx", "disc", "prob_continue", "prob_other", "contact_phone",
                      "tohosp", "telhosp", "result_after_dx", "result_other", "teldate"], plans)
    insert("serial", ["name", "serial_no"], [("car_log_id", len(trips)), ("maintenance_id", len(its)),
                                             ("hhc", len(plans)), ("psd_product_id", len(psd))])


office_registers_i()


def ttm_demo():
    """Thai traditional medicine staff, code lists and services of the last weeks."""
    r = random.Random(83)
    insert("health_med_doctor", ["health_med_doctor_id", "pname", "fname", "lname", "license_number",
                                 "health_med_doctor_type_id", "cid"], [
        (1, "นาง", "กัลยา", "สมุนไพร", "พท.ป.1234", 1, "3100500123456"),
        (2, "นาย", "ประเสริฐ", "ไพรสณฑ์", "พท.ป.2345", 1, "3100500234567")])
    insert("health_med_provider", ["health_med_provider_id", "health_med_provider_pname", "health_med_provider_fname",
                                   "health_med_provider_lname", "health_med_provider_type_id", "cid"], [
        (1, "นางสาว", "มาลี", "นวดดี", 2, "3100500345678")])
    insert("health_med_medication", ["health_med_medication_code", "health_med_medication_name", "price", "drugusage"], [
        ("TTM001", "ยาหอมเทพจิตร", 35, "ครั้งละ 1 ช้อนชา วันละ 3 ครั้ง"),
        ("TTM002", "ยาขมิ้นชัน แคปซูล", 60, "ครั้งละ 2 แคปซูล หลังอาหาร"),
        ("TTM003", "ยาเถาวัลย์เปรียง", 45, "ครั้งละ 2 แคปซูล วันละ 3 ครั้ง")])
    insert("health_med_provider_service_type", ["health_med_provider_service_type_id",
                                                "health_med_provider_service_type_code",
                                                "health_med_provider_service_type_name"], [
        (1, "01", "นวดเพื่อการรักษา"), (2, "02", "ประคบสมุนไพร"), (3, "03", "อบสมุนไพร")])
    insert("health_med_provider_service_type_list", ["health_med_provider_service_type_list_id",
                                                     "health_med_provider_service_type_id"], [(1, 1), (2, 2), (3, 3)])
    insert("health_med_product", ["health_med_product_id", "health_med_product_name", "health_med_product_type_id"], [
        (1, "ลูกประคบสมุนไพร", 1), (2, "น้ำมันไพล", 2)])
    insert("health_med_organ", ["health_med_organ_id", "health_med_organ_code", "health_med_organ_name"], [
        (1, "01", "ศีรษะ"), (2, "02", "หลัง"), (3, "03", "ขา")])
    insert("health_med_operation_type", ["health_med_operation_type_id", "health_med_operation_type_code",
                                         "health_med_operation_type_name"], [(1, "1", "นวด"), (2, "2", "ประคบ")])
    insert("health_med_operation_item", ["health_med_operation_item_id", "health_med_operation_item_code",
                                         "health_med_operation_type_id", "health_med_operation_item_name"], [
        (1, "01", 1, "นวดพื้นฐาน"), (2, "02", 1, "นวดจุด"), (3, "01", 2, "ประคบร้อน")])
    services, ops, meds = [], [], []
    for i, v in enumerate(visits[-25:]):
        services.append((i + 1, 1, v[2], v[3], v[1], v[0], None, r.choice([1, 2])))
    for a in admits[:3]:
        services.append((len(services) + 1, 2, a[3], "14:00:00", a[1], None, a[0], 1))
    for s in services:
        ops.append((len(ops) + 1, s[0], r.randint(1, 3), r.randint(1, 3), r.choice([150, 200, 250]),
                    r.choice([30, 45, 60])))
        if r.random() < 0.6:
            meds.append((len(meds) + 1, s[0], r.choice(["TTM001", "TTM002", "TTM003"]), 35, r.randint(1, 3),
                         "ตามแพทย์สั่ง"))
    insert("health_med_service", ["health_med_service_id", "health_med_service_type_id", "service_date",
                                  "service_time", "hn", "vn", "an", "health_med_doctor_id"], services)
    insert("health_med_service_operation", ["health_med_service_operation_id", "health_med_service_id",
                                            "health_med_operation_item_id", "health_med_organ_id", "service_price",
                                            "health_med_service_operation_time_minute"], ops)
    insert("health_med_service_medication", ["health_med_service_medication_id", "health_med_service_id", "icode",
                                             "unitprice", "qty", "drugusage"], meds)
    insert("an_stat", ["an", "hn", "vn", "regdate", "dchdate", "sex", "pttype", "pdx", "admdate", "income"], [
        (a[0], a[1], a[2], a[3], a[5], r.choice(["1", "2"]), "89", d[1],
         (datetime.date.fromisoformat(a[5]) - datetime.date.fromisoformat(a[3])).days if a[5] else None,
         r.choice([1500, 3200, 5400])) for a, d in zip(admits, diags)])
    # The refer report counts the ward admissions (visit type "04") by diagnosis.
    out.append("UPDATE ipt SET ivstist='04', spclty='01';")


ttm_demo()


def clinic_registers():
    """Rows of the clinic registers: risk reports, CPR calls, health checks and their
    mappings, drug counselling and drug information, the chronic clinics' members and the
    Thai traditional medicine queue."""
    rc = random.Random(3107)
    day = lambda back: (today - datetime.timedelta(days=back)).isoformat()
    # Units 1 to 4 come with the users; the incidents need a few more.
    # Departments 1-8 come with the user management and office register rows.
    insert("hospital_department", ["id", "name"], [(9, "งานอุบัติเหตุฉุกเฉิน"), (10, "หอผู้ป่วยอายุรกรรม"), (11, "งานเภสัชกรรม")])
    insert("risk_relation_program", ["name"], [("ระบบยา",), ("ระบบบริการผู้ป่วยนอก",), ("ระบบป้องกันการติดเชื้อ",)])
    subjects = ["ผู้ป่วยพลัดตกเตียง", "จ่ายยาผิดขนาด", "เจาะเลือดผิดคน", "ระบุตัวผู้ป่วยผิดพลาด", "เครื่องมือชำรุด",
                "รอตรวจนานเกินกำหนด", "แพ้ยาซ้ำ", "ติดเชื้อจากการให้สารน้ำ"]
    risks = []
    for i, subject in enumerate(subjects):
        reviewed = i % 3 == 0
        risks.append((i + 1, day(i % 4) + " %02d:15:00" % (8 + i), rc.randint(1, 11), rc.randint(1, 11),
                      "ABCDEFGHI"[rc.randint(0, 5)], subject, rc.choice(["ระบบยา", "ระบบบริการผู้ป่วยนอก"]),
                      "รายละเอียดเหตุการณ์: " + subject, "แจ้งแพทย์เวรและเฝ้าระวังอาการ", "พยาบาล มาลี ศรีสุข",
                      rc.choice(["admin", "nurse"]), day(i % 4), "%02d:00:00" % (7 + i), day(i % 4),
                      "%02d:10:00" % (8 + i), "Y" if reviewed else "N",
                      "ทบทวนแนวทางปฏิบัติแล้ว" if reviewed else None,
                      (day(i % 4) + " 16:00:00") if reviewed else None, "admin" if reviewed else None))
    insert("risk_report", ["risk_id", "report_date_time", "department_id", "found_department_id", "risk_level",
                           "subject", "relation_program", "risk_detail", "risk_prediag", "report_by", "report_user",
                           "found_date", "found_time", "report_date", "report_time", "review_status",
                           "review_detail", "review_date_time", "review_staff"], risks)
    calls = []
    for i in range(6):
        p = patients[rc.randrange(len(patients))]
        calls.append((i + 1, "CODE-%d" % rc.choice([1, 2, 99]), rc.choice(["COMPUTER", "TELEPHONE", "PHONE"]),
                      "ER-PC%02d" % rc.randint(1, 4), "code_blue.wav", day(i * 3), "%02d:%02d:00" % (rc.randint(0, 23),
                      rc.randint(0, 59)), "192.168.1.%d" % rc.randint(10, 99), "sent to all wards",
                      p[0] if i < 4 else None, "I46" if i < 4 else None, rc.randint(1, 9) if i < 4 else None))
    insert("cpr_log", ["code_no", "code_id", "code_by", "compname", "soundname", "sounddate", "soundtime", "fromip",
                       "alllog", "hn", "dx", "cpr_result_id"], calls)

    # Chronic clinics, their members and their appointment visits.
    out.append("UPDATE clinic SET chronic = 'Y' WHERE clinic IN ('001', '002', '003', '007');")
    members = sorted({(a[2], a[6]) for a in apps if a[6] in ("001", "002", "003", "007")})
    insert("clinicmember", ["hn", "clinic"], members)
    insert("clinic_visit", ["vn", "clinic"], sorted({(a[1], a[6]) for a in apps}))
    # Weights, heights and vital signs of the screening rows.
    out.append("UPDATE opdscreen s JOIN ovst o ON o.vn = s.vn SET s.vstdate = o.vstdate,"
               " s.bw = 45 + CAST(RIGHT(s.vn, 2) AS UNSIGNED) % 40, s.height = 150 + CAST(RIGHT(s.vn, 3) AS UNSIGNED) % 35,"
               " s.bps = 110 + CAST(RIGHT(s.vn, 2) AS UNSIGNED) % 40, s.bpd = 70 + CAST(RIGHT(s.vn, 2) AS UNSIGNED) % 20,"
               " s.pulse = 72, s.rr = 20, s.temperature = 36.8, s.waist = 80;")
    out.append("UPDATE opdscreen SET bmi = ROUND(bw / ((height / 100) * (height / 100)), 1);")

    # Health check: families by citizen number, laboratory results and the mappings.
    father, mother = patients[0], patients[1]
    out.append("UPDATE patient SET father_cid = '%s', mother_cid = '%s', marrystatus = '1', bloodgrp = 'O'"
               " WHERE hn IN ('%s', '%s', '%s');" % (father[7], mother[7], patients[2][0], patients[3][0],
                                                     patients[4][0]))
    insert("clinicmember", ["hn", "clinic"], [(h, c) for h, c in [(father[0], "001"), (mother[0], "002"),
                                                                 (patients[3][0], "007")] if (h, c) not in members])
    insert("healthcheck_dx", ["healthcheck_field", "parent_type", "name", "clinic"], [
        ("family_%s_c%d" % (g, n), t, name, clinic) for g, t in (("mathor", "PARENT"), ("sistor", "SISTER"))
        for n, name, clinic in ((1, "เบาหวาน(DM)", "001"), (2, "ความดันโลหิตสูง(HT)", "002"), (3, "โรคเกาต์(Gout)", None),
                                (4, "โรคไตวายเรื้อรัง(CRF)", "007"), (5, "กล้ามเนื้อหัวใจตาย(MI)", "003"))])
    insert("lab_items", ["lab_items_code", "lab_items_name"], [(1, "Hct"), (2, "Cholesterol"), (3, "FBS"),
                                                               (4, "Blood sugar 2 hr pc")])
    insert("healthcheck_lab", ["lab_field", "name", "lab_items_code"], [
        ("lab1_1_1", "ความเข้มข้นของเลือด (Hct)", 1), ("lab1_2_1", "ไขมันในเลือด (Cholesterol)", 2),
        ("lab1_3_1", "น้ำตาลในเลือด (FBS)", 3), ("lab1_4_1", "น้ำตาลหลังอาหาร", None)])
    recent = [v for v in visits if v[2] >= day(10)]
    heads, results, checks = [], [], []
    for i, v in enumerate(recent[:25]):
        heads.append((i + 1, v[0], v[1], v[2]))
        results += [(i + 1, 1, str(rc.randint(33, 45))), (i + 1, 3, str(rc.randint(80, 140)))]
        if i % 2 == 0:
            checks.append((i + 1, v[0], v[1], v[2], "admin", "N", "Y", "ไม่สูบ", "ไม่ดื่ม",
                           "ออกกำลังกายสัปดาห์ละ 3 ครั้ง ครั้งละ 30 นาที", "\rไม่ได้ตรวจ\n", "ปกติ"))
    insert("lab_head", ["lab_order_number", "vn", "hn", "order_date"], heads)
    insert("lab_order", ["lab_order_number", "lab_items_code", "lab_order_result"], results)
    insert("healthcheck", ["healthcheck_id", "vn", "hn", "save_date", "save_by", "family_mathor_nk",
                           "family_mathor_yn", "behaviour1", "behaviour2", "behaviour3", "check1", "check2"],
           checks)
    insert("er_oper_code", ["er_oper_code", "name"], [("9921", "Suture of skin, head"), ("9922", "Suture of skin, hand"),
                                                      ("9923", "Suture of skin, leg"), ("9924", "Dressing of wound")])
    insert("er_oper_code_area", ["er_oper_code_area_id", "er_oper_code", "area_name", "icd10tm_operation_code"], [
        (1, "9921", "ศีรษะ", "8627"), (2, "9922", "มือ", "8628"), (3, "9923", "ขา", "8629"), (4, None, "ลำตัว", "8630")])

    # Drug counselling and drug information.
    insert("drug_counseling_problem", ["counseling_problem_id", "problem_name"], [
        (1, "ยาพ่นสูด"), (2, "ยาวาร์ฟาริน"), (3, "อินซูลิน"), (4, "ยาวัณโรค")])
    insert("drug_counseling_pttype", ["counseling_pttype", "counseling_pttype_name"], [("1", "บัตรทอง"), ("2", "ข้าราชการ")])
    insert("drug_counseling_visit_type", ["counseling_visit_type_code", "counseling_visit_type_name"], [
        ("1", "OPD"), ("2", "IPD"), ("3", "ห้องฉุกเฉิน")])
    insert("drug_counseling_dx_group", ["counseling_dx_group_code", "counseling_dx_group_name"], [
        ("1", "Asthma/COPD"), ("2", "DM"), ("3", "Heart disease"), ("4", "TB")])
    for table, rows in (("drp", [("1", "ไม่ใช้ยาตามสั่ง"), ("2", "เทคนิคการพ่นยาไม่ถูกต้อง"), ("3", "อาการไม่พึงประสงค์")]),
                        ("consult", [("1", "วิธีใช้ยาพ่น"), ("2", "การเก็บรักษายา"), ("3", "การฉีดอินซูลิน")]),
                        ("special_use", [("1", "MDI"), ("2", "Turbuhaler"), ("3", "Insulin pen")]),
                        ("free_device", [("1", "Spacer"), ("2", "กล่องใส่ยา")])):
        insert("drug_counseling_" + table, ["drug_counseling_%s_code" % table, "drug_counseling_%s_name" % table], rows)
    counsel, drp = [], []
    regulars = [patients[i] for i in (5, 6, 7)]
    for i in range(14):
        p = regulars[i % 3] if i < 9 else patients[rc.randrange(len(patients))]
        cid_ = i + 1
        counsel.append((cid_, day(40 - i * 3 if i < 12 else 0), "%02d:30:00" % (8 + i % 8), "nurse", p[0],
                        rc.choice(doctors)[0], rc.choice(deps)[0], rc.randint(1, 4), rc.choice(["", "ผู้ป่วยสูงอายุ", "มากับญาติ"]),
                        rc.choice(["OPD", "IPD"]), "1", i // 3 + 1, "1", str(rc.randint(1, 4)), day(40 - i * 3 if i < 12 else 0)))
        if i < 12:
            drp.append((cid_, str(rc.randint(1, 3))))
    insert("drug_counseling_list", ["drug_counseling_id", "reg_date", "reg_time", "staff", "hn", "from_doctor",
                                    "from_department", "problem_id", "note", "department", "counseling_pttype",
                                    "counseling_no", "counseling_visit_type_code", "counseling_dx_group_code",
                                    "counseling_date"], counsel)
    insert("drug_counseling_list_drp", ["drug_counseling_id", "drug_counseling_drp_code"], drp)
    insert("drug_information", ["drug_information_id", "querist_name", "querist_type", "querist_media", "question_date",
                                "question_time", "question", "question_type", "answer", "answer_by", "save_date"], [
        (1, "พญ.สุดารัตน์ แสงทอง", "02 แพทย์เฉพาะทาง", "02 โทรศัพท์/โทรสาร", day(5), "10:00:00",
         "ผู้ป่วยตั้งครรภ์ใช้ยา Amoxicillin ได้หรือไม่", "04 Pregnancy/Lactation", "ใช้ได้ (category B)", "ภก.ชาญ", day(5)),
        (2, "พยาบาล มาลี ศรีสุข", "05 พยาบาล", "01 วาจา", day(2), "14:00:00",
         "ยา Warfarin กับ Aspirin ให้ร่วมกันได้หรือไม่", "05 Interactions", "ระวังเลือดออก ติดตาม INR", "ภก.ชาญ", day(2)),
        (3, "นายสมชาย ใจดี", "07 ประชาชนทั่วไป", "01 วาจา", day(0), "09:00:00",
         "ลืมกินยาความดัน 1 มื้อ ต้องกินเพิ่มหรือไม่", "09 Dosage/ Administration", None, None, day(0))])

    # Thai traditional medicine: the queue and the services.
    insert("health_med_service_type", ["health_med_service_type_id", "health_med_service_type_name"], [
        (1, "นวดไทย"), (2, "ประคบสมุนไพร"), (3, "อบไอน้ำสมุนไพร")])
    # The Thai traditional medicine staff come with the export rows; the queue shows their names.
    out.append("UPDATE health_med_doctor SET health_med_doctor_name=concat(pname,fname,' ',lname);")
    insert("health_med_treatment_type", ["health_med_treatment_type_id", "health_med_treatment_type_name"], [
        (1, "รักษา"), (2, "ส่งเสริมสุขภาพ"), (3, "ฟื้นฟูสภาพ")])
    todays = [v for v in visits if v[2] == day(0)] or visits[-5:]
    insert("health_med_queue", ["health_med_queue_id", "hn", "vn", "queue_date", "queue_time", "depcode", "staff",
                                "service_text", "accept_queue"], [
        (i + 1, v[1], v[0], v[2], v[3], v[6], "nurse", rc.choice(["นวดไทย", "ประคบสมุนไพร"]), "N" if i < 4 else "Y")
        for i, v in enumerate(todays[:7])])
    insert("health_med_service", ["health_med_service_id", "hn", "vn", "health_med_service_type_id", "service_date",
                                  "service_time", "health_med_doctor_id", "health_med_treatment_type_id"], [
        (1000 + i, v[1], v[0], rc.randint(1, 3), v[2], v[3], rc.randint(1, 2), rc.randint(1, 3))
        for i, v in enumerate(todays[4:7] + recent[:5])])
    insert("serial", ["name", "serial_no"], [("risk_id", len(risks)), ("code_no", len(calls)),
                                             ("healthcheck_id", len(heads)), ("drug_counseling_id", len(counsel)),
                                             ("drug_information_id", 3)])


clinic_registers()


def surveillance_rows():
    """The surveillance export's mappings: chronic clinics and occupations to the
    surveillance program's codes, the FBS result to its Visit column, co-morbidities of the
    chronic clinics, and the registration dates of the members."""
    out.append("UPDATE clinic SET surveillance_chornic_id = CASE clinic WHEN '001' THEN 1 WHEN '002' THEN 2"
               " WHEN '003' THEN 3 WHEN '007' THEN 4 END WHERE clinic IN ('001', '002', '003', '007');")
    out.append("UPDATE occupation SET surveillance_occupation_id = CASE occupation WHEN '001' THEN 2"
               " WHEN '002' THEN 5 END WHERE occupation IN ('001', '002');")
    out.append("UPDATE lab_items SET surveillance_lab = 'FBS' WHERE lab_items_code = 3;")
    out.append("UPDATE pttype SET nhso_code = CASE WHEN pttype < '20' THEN 'OFC' ELSE 'UCS' END;")
    out.append("UPDATE clinicmember m SET m.regdate = COALESCE((SELECT MIN(a.vstdate) FROM oapp a WHERE a.hn = m.hn),"
               " '%s')," % (today - datetime.timedelta(days=400)).isoformat() +
               " m.next_app_date = (SELECT MAX(a.nextdate) FROM oapp a WHERE a.hn = m.hn AND a.clinic = m.clinic);")
    insert("clinic_cormobidity", ["clinic", "cormobidity", "name", "idcode"], [
        ("001", 1, "เบาหวานมีภาวะแทรกซ้อนทางไต", 3), ("001", 2, "เบาหวานมีภาวะแทรกซ้อนทางตา", 4),
        ("002", 1, "ความดันโลหิตสูงมีภาวะแทรกซ้อนทางหัวใจ", 11), ("003", 1, "หัวใจขาดเลือด", None)])
    out.append("INSERT INTO clinic_cormobidity_list (hn, clinic, cormobidity, begin_date)"
               " SELECT hn, clinic, 1, regdate FROM clinicmember WHERE clinic = '001' ORDER BY hn LIMIT 3;")


surveillance_rows()
def report_designer_demo():
    """The hospital's own templates ("CUSTOM-") of a few modules for the report designer's
    lists, and an earlier version of one of them in the history."""
    def day(back):
        return (today - datetime.timedelta(days=back)).isoformat()

    visit_sql = ('select v.vn, v.hn, concat(p.pname, p.fname, " ", p.lname) as ptname,\n'
                 'concat(date_format(v.vstdate, "%%d/%%m/"), year(v.vstdate) + 543) as vstdate\n'
                 'from ovst v left join patient p on p.hn = v.hn\n'
                 'where v.vstdate between "%s" and "%s"\norder by v.vstdate, v.vn'
                 % (day(30), day(0)))
    visit_layout = report(210079, 296863, [
        band("TppHeaderBand", "ppHeaderBand1", 16000, [
            component("TppLabel", "TitleLabel", 0, 0, 199000, 8000, 14, True, caption="รายชื่อผู้มารับบริการ",
                      align="taCentered"),
            component("TppLabel", "H1", 0, 9000, 30000, 6000, 10, True, caption="VN"),
            component("TppLabel", "H2", 31000, 9000, 22000, 6000, 10, True, caption="HN"),
            component("TppLabel", "H3", 54000, 9000, 90000, 6000, 10, True, caption="ชื่อ-สกุล"),
            component("TppLabel", "H4", 145000, 9000, 50000, 6000, 10, True, caption="วันที่")]),
        band("TppDetailBand", "ppDetailBand1", 6000, [
            component("TppDBText", "VNText", 0, 0, 30000, 5500, 10, field="vn"),
            component("TppDBText", "HNText", 31000, 0, 22000, 5500, 10, field="hn"),
            component("TppDBText", "NameText", 54000, 0, 90000, 5500, 10, field="ptname"),
            component("TppDBText", "DateText", 145000, 0, 50000, 5500, 10, field="vstdate")]),
    ], margin=6350)
    count_sql = ('select count(*) as visits, count(distinct v.hn) as patients\nfrom ovst v\n'
                 'where v.vstdate between "%s" and "%s"' % (day(30), day(0)))
    count_layout = report(210079, 296863, [band("TppDetailBand", "ppDetailBand1", 20000, [
        component("TppLabel", "TitleLabel", 0, 0, 199000, 8000, 14, True, caption="สรุปจำนวนผู้มารับบริการ",
                  align="taCentered"),
        component("TppLabel", "L1", 0, 10000, 40000, 6000, caption="จำนวนครั้ง"),
        component("TppDBText", "VisitsText", 41000, 10000, 30000, 6000, field="visits"),
        component("TppLabel", "L2", 80000, 10000, 40000, 6000, caption="จำนวนคน"),
        component("TppDBText", "PatientsText", 121000, 10000, 30000, 6000, field="patients")])])
    count_script = ("unit SummaryCheck;\r\n\r\nprocedure main;\r\nbegin\r\n"
                    "  setstatuslabel('ช่วงวันที่ ' + report_value(1) + ' - ' + report_value(2));\r\n"
                    "end;\r\n\r\nend.")
    clinic_sql = ('select o.nextdate, o.hn, concat(p.pname, p.fname, " ", p.lname) as ptname\n'
                  'from oapp o left join patient p on p.hn = o.hn\nwhere o.nextdate >= "%s"\norder by o.nextdate'
                  % day(0))
    stamp = day(0) + " 09:00:00"
    dates = [("ตั้งแต่วันที่", day(30)), ("ถึงวันที่", day(0))]
    insert("reporttemplate", ["name", "module", "db", "template", "sqltext", "sqlparam", "script", "script_dfm",
                              "ignore_presetvalue", "last_update", "report_version"], [
        ("CUSTOM-รายชื่อผู้มารับบริการ", "OPD", "MySQL", visit_layout, visit_sql.replace("\n", "\r\n"),
         param_items(visit_sql, dates), "", "", "N", stamp, 1.1),
        ("CUSTOM-สรุปจำนวนผู้มารับบริการ", "Summary", "MySQL", count_layout, count_sql.replace("\n", "\r\n"),
         param_items(count_sql, dates), count_script, "", "N", stamp, 1.0),
        ("CUSTOM-นัดตั้งแต่วันนี้", "Appointment", "MySQL", list_template, clinic_sql.replace("\n", "\r\n"),
         param_items(clinic_sql, [("ตั้งแต่วันที่", day(0))]), "", "", "Y", stamp, 1.0),
    ])
    # The version before the last save of the visit list (its SQL without the ordering).
    old_sql = visit_sql.split("\norder by")[0]
    insert("reporttemplate_history", ["name", "template", "sqltext", "sqlparam", "db", "script", "version",
                                      "create_date_time", "hcode", "module"], [
        ("CUSTOM-รายชื่อผู้มารับบริการ", visit_layout, old_sql.replace("\n", "\r\n"), param_items(old_sql, dates),
         "MySQL", "", 1, day(3) + " 15:30:00", "99999", "OPD")])


report_designer_demo()


def report_menu_rows():
    """The report menu's and the special prints' rows: full sub-district texts and postal
    codes for the envelopes, the four letter templates, a village survey (houses, families,
    persons with their code tables), the family-folder templates and their print settings."""
    rf = random.Random(2105)
    out.append("UPDATE thaiaddress t JOIN thaiaddress a ON a.chwpart=t.chwpart AND a.amppart=t.amppart "
               "AND a.codetype='2' JOIN thaiaddress c ON c.chwpart=t.chwpart AND c.codetype='1' "
               "SET t.full_name=concat('ต.', t.name, ' อ.', a.name, ' จ.', c.name) WHERE t.codetype='3';")
    posts = {"10": "10200", "50": "50000", "40": "40000"}
    insert("post_location", ["lid", "chwname", "ampname", "tmbname", "post"], [
        (c + a + t, provinces[c], districts[(c, a)], n, posts[c])
        for (c, a, t), n in subdistricts.items()])

    def record_report(title, fields, sql, marks, height=60000):
        rows = [component("TppLabel", "TitleLabel", 0, 0, 130000, 8000, 14, True, caption=title)]
        for i, (caption, field) in enumerate(fields):
            rows.append(component("TppLabel", "L%d" % i, 0, 10000 + i * 7000, 40000, 6000, caption=caption))
            rows.append(component("TppDBText", "D%d" % i, 42000, 10000 + i * 7000, 100000, 6000, field=field))
        layout = report(148000, max(height, 20000 + len(fields) * 7000),
                        [band("TppDetailBand", "ppDetailBand1", 14000 + len(fields) * 7000, rows)])
        return layout, sql.replace("\n", "\r\n"), param_items(sql, marks)

    office_sql = ('select h.hospcode, concat(h.hosptype, " ", h.name) as office, t.full_name, p.post\n'
                  'from hospcode h left join thaiaddress t on t.chwpart=h.chwpart and t.amppart=h.amppart\n'
                  'and t.tmbpart=h.tmbpart and t.codetype="3" left join post_location p on p.lid=t.addressid\n')
    one = office_sql + 'where h.hospcode = "03001"'
    every = office_sql + 'where h.hosptype = "สถานีอนามัย" and h.chwpart = "40"\norder by h.name'
    office_fields = [("เรียน", "office"), ("ที่อยู่", "full_name"), ("รหัสไปรษณีย์", "post")]
    letters = [("CUSTOM- พิมพ์ซองจดหมาย", "ซองจดหมาย", one, [("รหัสหน่วยงาน", "03001")]),
               ("CUSTOM- พิมพ์ซองจดหมายใส้ในไม้เท้า", "หนังสือ (ใส้ใน)", one, [("รหัสหน่วยงาน", "03001")]),
               ("CUSTOM- พิมพ์ซองจดหมายทั้งหมด", "ซองจดหมาย", every,
                [("ประเภทหน่วยงาน", "สถานีอนามัย"), ("จังหวัด", "40")]),
               ("CUSTOM- พิมพ์ซองจดหมายใส้ในไม้เท้าทั้งหมด", "หนังสือ (ใส้ใน)", every,
                [("ประเภทหน่วยงาน", "สถานีอนามัย"), ("จังหวัด", "40")])]
    rows = []
    for name, title, sql, marks in letters:
        layout, text, items = record_report(title, office_fields, sql, marks)
        rows.append((name, "CUSTOM", "MySQL", layout, text, items, "", "", "N", stamp, 1.0))

    # The survey: houses of the two villages, families and persons.
    out.append("UPDATE village SET latitude=16.4419+village_id/100, longitude=102.8360+village_id/100;")
    out.append("UPDATE house SET house_type_id=1, census_id=concat('4001', lpad(house_id, 7, '0')), road='' "
               "WHERE house_id <= 3;")
    out.append("UPDATE person SET death='N', sex=if(pname in ('นาย', 'ด.ช.'), '1', '2') WHERE death IS NULL "
               "OR sex IS NULL;")
    insert("education", ["education", "name"], [("01", "ไม่ได้ศึกษา"), ("02", "ประถมศึกษา"), ("03", "มัธยมศึกษา"),
                                               ("04", "ปริญญาตรี")])
    insert("religion", ["religion", "name"], [("01", "พุทธ"), ("02", "อิสลาม"), ("03", "คริสต์")])
    insert("house_regist_type", ["house_regist_type_id", "house_regist_type_name"],
           [(1, "มีชื่ออยู่ตามทะเบียนบ้านและอยู่จริง"), (2, "มีชื่อแต่ตัวไม่อยู่"), (3, "มาอาศัยอยู่ แต่ทะเบียนอยู่ที่อื่น")])
    insert("person_house_position", ["person_house_position_id", "person_house_position_name"],
           [(1, "เจ้าบ้าน"), (2, "ผู้อาศัย")])
    houses, families, persons = [], [], []
    pid = 100
    for hid in range(4, 12):
        village = 1 if hid < 8 else 2
        houses.append((hid, village, str(hid * 3 + 1), 1, "4001%07d" % hid, rf.choice(roads),
                       16.44 + hid / 1000, 102.83 + hid / 1000))
        families.append((hid, hid, 1))
        family_name = rf.choice(last)
        head = pid + 1
        members = [("1", rf.randint(30, 70)), ("2", rf.randint(28, 65))]
        members += [(rf.choice("12"), rf.randint(0, 17)) for _ in range(rf.randint(1, 3))]
        for i, (sex, age) in enumerate(members):
            pid += 1
            child = age < 15
            pname = ("ด.ช." if child else "นาย") if sex == "1" else ("ด.ญ." if child else "นาง")
            birth = today - datetime.timedelta(days=age * 365 + rf.randint(0, 300))
            persons.append((pid, hid, cid(), pname, rf.choice(male if sex == "1" else female), family_name, sex,
                            birth.isoformat(), "30", "N" if i < 4 or rf.random() < 0.8 else "Y", "099",
                            rf.choice(["02", "03", "04"]), rf.choice(["000", "001"]), "01",
                            "2" if i < 2 else "1", head if i >= 2 else None, head + 1 if i >= 2 else None,
                            head + 1 if i == 0 else (head if i == 1 else None), 1, hid, 1 if i == 0 else 2))
    insert("house", ["house_id", "village_id", "address", "house_type_id", "census_id", "road", "latitude",
                     "longitude"], houses)
    insert("family", ["family_id", "house_id", "family_no"], families)
    insert("person", ["person_id", "house_id", "cid", "pname", "fname", "lname", "sex", "birthdate", "pttype",
                      "death", "nationality", "education", "occupation", "religion", "marrystatus",
                      "father_person_id", "mother_person_id", "sp_person_id", "house_regist_type_id", "family_id",
                      "person_house_position_id"], persons)

    # Family-folder templates: each takes P1 village, P2 house, P3 person.
    house_sql = ('select concat(v.village_name, " หมู่ ", v.village_moo) as village, h.address, h.census_id,\n'
                 '(select count(*) from person p where p.house_id = h.house_id and p.death = "N") as persons\n'
                 'from house h left join village v on v.village_id = h.village_id\n'
                 'where h.village_id = "1" and h.house_id = "4"')
    person_sql = ('select concat(p.pname, p.fname, " ", p.lname) as ptname, p.cid,\n'
                  'concat(date_format(p.birthdate, "%d/%m/"), year(p.birthdate) + 543) as birth,\n'
                  'concat(timestampdiff(year, p.birthdate, curdate()), " ปี") as age, h.address\n'
                  'from person p left join house h on h.house_id = p.house_id\n'
                  'where h.village_id = "1" and p.house_id = "4" and p.person_id = "101"')
    ff_marks = [("หมู่บ้าน", "1"), ("บ้าน", "4")]
    forms = [("FF-แบบสำรวจบ้าน", "แบบสำรวจบ้าน", [("หมู่บ้าน", "village"), ("บ้านเลขที่", "address"),
                                                 ("เลขทะเบียนบ้าน", "census_id"), ("จำนวนผู้อาศัย", "persons")],
              house_sql, ff_marks + [("บุคคล", "")]),
             ("FF-แบบสำรวจบุคคล", "แบบสำรวจบุคคล", [("ชื่อ-สกุล", "ptname"), ("เลขบัตรประชาชน", "cid"),
                                                    ("วันเกิด", "birth"), ("อายุ", "age"), ("บ้านเลขที่", "address")],
              person_sql, ff_marks + [("บุคคล", "101")]),
             ("FF-แบบสำรวจเด็ก 0-5 ปี", "แบบสำรวจเด็ก 0-5 ปี", [("ชื่อ-สกุล", "ptname"), ("วันเกิด", "birth"),
                                                               ("อายุ", "age")],
              person_sql, ff_marks + [("บุคคล", "101")])]
    for name, title, fields, sql, marks in forms:
        if marks[-1][1] == "":
            # The house form names no person; its third value is taken but not used.
            marks = marks[:-1]
        layout, text, items = record_report(title, fields, sql, marks)
        rows.append((name, "FAMILY-FOLDER", "MySQL", layout, text, items, "", "", "N", stamp, 1.0))
    insert("reporttemplate", ["name", "module", "db", "template", "sqltext", "sqlparam", "script", "script_dfm",
                              "ignore_presetvalue", "last_update", "report_version"], rows)
    insert("pcu_family_folder_print", ["pcu_family_folder_print_id", "print_sort", "ffgroup", "report_name", "forsex",
                                       "fage", "tage", "printyn"], [
        (1, 1, "HOUSE", "FF-แบบสำรวจบ้าน", "ทั้งหมด", 0, 150, 1),
        (2, 2, "PERSON", "FF-แบบสำรวจเด็ก 0-5 ปี", "ทั้งหมด", 0, 5, 1),
        (3, 3, "PERSON", "FF-แบบสำรวจบุคคล", "ทั้งหมด", 6, 150, 1),
        (4, 4, "PERSON", "FF-แบบสำรวจบุคคล", "หญิง", 15, 49, 0)])
    insert("serial", ["name", "serial_no"], [("pcu_family_folder_print_id", 4)])


report_menu_rows()

def report_centre_dw_rows():
    """The report centre between two hospitals of the demo: a template the health station 03001
    shared and asked this hospital to run, and one this hospital shared and asked 03001 and 03002
    to run (log in with the hospital code 03001 to answer it)."""
    d1, d2 = (today - datetime.timedelta(days=30)).isoformat(), today.isoformat()
    visits_sql = ('select concat(date_format(v.vstdate, "%d/%m/"), year(v.vstdate) + 543) as vdate,\n'
                  'count(*) as visits, count(distinct v.hn) as patients\nfrom ovst v\n'
                  'where v.vstdate between "' + d1 + '" and "' + d2 + '"\ngroup by v.vstdate order by v.vstdate')
    cols = [("วันที่", "vdate", 0, 40000, None), ("ครั้ง", "visits", 45000, 30000, "taRightJustified"),
            ("คน", "patients", 80000, 30000, "taRightJustified")]
    layout = report(210079, 296863, [
        band("TppHeaderBand", "ppHeaderBand1", 20000, [
            component("TppLabel", "TitleLabel", 0, 0, 199000, 8000, 14, True, caption="จำนวนผู้รับบริการรายวัน",
                      align="taCentered")]
            + [component("TppLabel", "H%d" % i, left, 12000, width, 6000, 10, True, caption=cap)
               for i, (cap, _, left, width, _) in enumerate(cols)]),
        band("TppDetailBand", "ppDetailBand1", 6000, [
            component("TppDBText", "D%d" % i, left, 0, width, 5500, 10, field=field, align=align)
            for i, (_, field, left, width, align) in enumerate(cols)]),
    ], margin=6350)
    params = param_items(visits_sql, [("ตั้งแต่วันที่", d1), ("ถึงวันที่", d2)])
    sent = (today - datetime.timedelta(days=2)).isoformat() + " 10:00:00"
    insert("www_reporttemplate", ["id", "name", "module", "template", "sqltext", "sqlparam", "script", "script_dfm",
                                  "db", "version", "create_date", "hcode", "staff", "comment", "download_count",
                                  "approve", "ignore_presetvalue", "last_update"],
           [(1, "ผู้รับบริการรายวัน", "OPD", layout, visits_sql.replace("\n", "\r\n"), params, "", "", "MySQL", 1,
             sent, "03001", "somchai", "ขอข้อมูลผู้รับบริการย้อนหลัง 30 วัน", 0, "Y", "N", sent),
            (2, "ผู้รับบริการรายวัน ประจำเดือน", "OPD", layout, visits_sql.replace("\n", "\r\n"), params, "", "",
             "MySQL", 1, sent, HOSP, "admin", "รายงานประจำเดือน", 0, "Y", "N", sent)])
    insert("www_report_mail", ["report_mail_id", "report_id", "sender_login", "sender_hospcode", "sender_datetime",
                               "receive_hospcode", "assign_to", "assign_tel"],
           [(1, 1, "somchai", "03001", sent, HOSP, "ผู้ดูแลระบบ สาธิต", "043000000"),
            (2, 2, "admin", HOSP, sent, "03001", "สมชาย", "043111111"),
            (3, 2, "admin", HOSP, sent, "03002", None, None)])
    insert("serial", ["name", "serial_no"], [("www_reporttemplate_id", 2), ("report_mail_id", 3)])


if len(sys.argv) > 2 and sys.argv[2] == "dw":
    out = []
    dw_rows()
    report_centre_dw_rows()

print("SET NAMES utf8mb4;")
print("\n".join(out))
