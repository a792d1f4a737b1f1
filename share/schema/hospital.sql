-- The hospital database: the tables of the hospital system that Ravelle reads and writes,
-- in the shape the program uses them (MariaDB, tis620 text). The demo database and every
-- test database are created from this file; data comes afterwards (the demo generator,
-- the test fixtures). A table the program starts to use is added here, once.

-- Users, groups and rights
CREATE TABLE opduser (
  loginname varchar(50) NOT NULL,
  password varchar(250) NULL,
  name varchar(100) NULL,
  groupname varchar(50) NULL,
  accessright text NULL,
  doctorcode varchar(10) NULL,
  department varchar(50) NULL,
  PRIMARY KEY (loginname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opdgroup (
  groupname varchar(50) NOT NULL,
  accessright text NULL,
  PRIMARY KEY (groupname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- Every right a command has asked for (registered on first use), so the user manager can
-- grant it.
CREATE TABLE accessoperation (
  rightname varchar(150) NOT NULL,
  accessname varchar(150) NULL,
  PRIMARY KEY (rightname),
  KEY ix_accessoperation_accessname (accessname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Settings, counters and program versions
CREATE TABLE opdconfig (
  hospitalcode varchar(5) NOT NULL,
  hospitalname varchar(150) NULL,
  income_drug varchar(250) NULL,
  income_nondrug varchar(250) NULL,
  PRIMARY KEY (hospitalcode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE sys_var (
  sys_name varchar(150) NOT NULL,
  sys_value text NULL,
  PRIMARY KEY (sys_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE serial (
  name varchar(150) NOT NULL,
  serial_no int NULL,
  PRIMARY KEY (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE patch (
  filename varchar(100) NOT NULL,
  version varchar(50) NULL,
  url varchar(250) NULL,
  PRIMARY KEY (filename)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Code tables
CREATE TABLE hospcode (
  hospcode varchar(5) NOT NULL,
  hosptype varchar(100) NULL,
  name varchar(200) NULL,
  chwpart char(2) NULL,
  amppart char(2) NULL,
  tmbpart char(2) NULL,
  PRIMARY KEY (hospcode),
  KEY ix_hospcode_addr (chwpart, amppart, tmbpart)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE thaiaddress (
  chwpart char(2) NOT NULL,
  amppart char(2) NOT NULL,
  tmbpart char(2) NOT NULL,
  codetype char(1) NOT NULL,
  name varchar(150) NULL,
  addressid varchar(6) NULL,
  PRIMARY KEY (chwpart, amppart, tmbpart, codetype),
  KEY ix_thaiaddress_name (codetype, name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE income (
  income char(2) NOT NULL,
  name varchar(150) NULL,
  income_group char(2) NULL,
  PRIMARY KEY (income),
  KEY ix_income_group (income_group)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE clinic (
  clinic char(3) NOT NULL,
  name varchar(150) NULL,
  disable_dialog char(1) NULL,
  PRIMARY KEY (clinic)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE doctor (
  code varchar(7) NOT NULL,
  name varchar(150) NULL,
  licenseno varchar(20) NULL,
  shortname varchar(50) NULL,
  active char(1) NULL,
  position_id int NULL,
  PRIMARY KEY (code),
  KEY ix_doctor_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE znbdepartment (
  depcode char(3) NOT NULL,
  department varchar(150) NULL,
  PRIMARY KEY (depcode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ward (
  ward char(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (ward),
  KEY ix_ward_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE icd101 (
  code varchar(7) NOT NULL,
  name varchar(250) NULL,
  tname varchar(250) NULL,
  code4 varchar(7) NULL,
  icd10compat char(1) NULL,
  icd10tmcompat char(1) NULL,
  PRIMARY KEY (code),
  KEY ix_icd101_name (name),
  KEY ix_icd101_tname (tname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- Search keywords of ICD-10 codes: icd103 names a keyword, icd102 ties it to its code.
CREATE TABLE icd102 (
  kwcode varchar(5) NOT NULL,
  code varchar(7) NOT NULL,
  PRIMARY KEY (kwcode, code),
  KEY ix_icd102_code (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE icd103 (
  kwcode varchar(5) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (kwcode),
  KEY ix_icd103_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE spclty (
  spclty char(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (spclty)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Patients, visits, appointments, admissions
CREATE TABLE patient (
  hn varchar(9) NOT NULL,
  pname varchar(25) NULL,
  fname varchar(100) NULL,
  midname varchar(100) NULL,
  lname varchar(100) NULL,
  birthday date NULL,
  sex char(1) NULL,
  cid varchar(13) NULL,
  addrpart varchar(50) NULL,
  road varchar(100) NULL,
  moopart varchar(3) NULL,
  tmbpart char(2) NULL,
  amppart char(2) NULL,
  chwpart char(2) NULL,
  hometel varchar(50) NULL,
  informaddr varchar(200) NULL,
  informrelation varchar(50) NULL,
  informname varchar(150) NULL,
  informtel varchar(50) NULL,
  fathername varchar(150) NULL,
  mathername varchar(150) NULL,
  admit char(1) NULL,
  PRIMARY KEY (hn),
  KEY ix_patient_cid (cid),
  KEY ix_patient_name (fname, lname),
  KEY ix_patient_lname (lname),
  KEY ix_patient_addr (chwpart, amppart, tmbpart, moopart)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- Identity cards of patients (cardtype "01": the citizen card); cardno may hold dashes.
CREATE TABLE ptcardno (
  hn varchar(9) NOT NULL,
  cardtype char(2) NOT NULL,
  cardno varchar(20) NULL,
  PRIMARY KEY (hn, cardtype),
  KEY ix_ptcardno_cardno (cardno)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE clinicmember (
  hn varchar(9) NOT NULL,
  clinic char(3) NOT NULL,
  pt_number varchar(20) NULL,
  dchdate date NULL,
  PRIMARY KEY (hn, clinic),
  KEY ix_clinicmember_clinic (clinic)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ovst (
  vn varchar(13) NOT NULL,
  hn varchar(9) NULL,
  vstdate date NULL,
  vsttime time NULL,
  oqueue int NULL,
  doctor varchar(7) NULL,
  main_dep char(3) NULL,
  spclty char(2) NULL,
  PRIMARY KEY (vn),
  KEY ix_ovst_hn (hn),
  KEY ix_ovst_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE oapp (
  oapp_id int NOT NULL,
  vn varchar(13) NULL,
  hn varchar(9) NULL,
  vstdate date NULL,
  nextdate date NULL,
  nexttime time NULL,
  clinic char(3) NULL,
  doctor varchar(7) NULL,
  depcode char(3) NULL,
  spclty char(2) NULL,
  note varchar(250) NULL,
  PRIMARY KEY (oapp_id),
  KEY ix_oapp_nextdate (nextdate),
  KEY ix_oapp_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ipt (
  an varchar(9) NOT NULL,
  hn varchar(9) NULL,
  vn varchar(13) NULL,
  regdate date NULL,
  regtime time NULL,
  dchdate date NULL,
  dchtime time NULL,
  dchstts char(2) NULL,
  ward char(2) NULL,
  dch_doctor varchar(7) NULL,
  PRIMARY KEY (an),
  KEY ix_ipt_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE iptdiag (
  an varchar(9) NOT NULL,
  icd10 varchar(7) NOT NULL,
  diagtype char(1) NULL,
  PRIMARY KEY (an, icd10),
  KEY ix_iptdiag_an (an, diagtype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE readmit (
  an_admit varchar(9) NOT NULL,
  status char(1) NULL,
  PRIMARY KEY (an_admit)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- Which workstation is working on a visit; the program takes and frees these rows.
CREATE TABLE vn_lock (
  vn varchar(13) NOT NULL,
  lock_date_time datetime NULL,
  lock_computer varchar(100) NULL,
  PRIMARY KEY (vn),
  KEY ix_vn_lock_computer (lock_computer)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Drugs, other items and supplies
CREATE TABLE drugitems (
  icode varchar(7) NOT NULL,
  name varchar(150) NULL,
  strength varchar(50) NULL,
  units varchar(50) NULL,
  dosageform varchar(50) NULL,
  drugnote varchar(150) NULL,
  use_right char(1) NULL,
  must_paid char(1) NULL,
  istatus char(1) NULL,
  access_level int NULL,
  paidst char(2) NULL,
  displaycolor int NULL,
  price_lock char(1) NULL,
  ename varchar(150) NULL,
  income char(2) NULL,
  unitcost double NULL,
  PRIMARY KEY (icode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE nondrugitems (
  icode varchar(7) NOT NULL,
  name varchar(150) NULL,
  unit varchar(50) NULL,
  price double NULL,
  note varchar(150) NULL,
  use_right char(1) NULL,
  must_paid char(1) NULL,
  istatus char(1) NULL,
  paidst char(2) NULL,
  displaycolor int NULL,
  price_lock char(1) NULL,
  ename varchar(150) NULL,
  income char(2) NULL,
  unitcost double NULL,
  PRIMARY KEY (icode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- Drugs and other items in one list, rebuilt from the two tables above.
CREATE TABLE s_drugitems (
  icode varchar(7) NOT NULL,
  name varchar(150) NULL,
  strength varchar(50) NULL,
  units varchar(50) NULL,
  dosageform varchar(50) NULL,
  drugnote varchar(150) NULL,
  use_right char(1) NULL,
  must_paid char(1) NULL,
  istatus char(1) NULL,
  access_level int NULL,
  paidst char(2) NULL,
  displaycolor int NULL,
  price_lock char(1) NULL,
  ename varchar(150) NULL,
  income char(2) NULL,
  cost double NULL,
  PRIMARY KEY (icode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE product (
  pcode varchar(10) NOT NULL,
  name varchar(150) NULL,
  pname varchar(150) NULL,
  PRIMARY KEY (pcode),
  KEY ix_product_pname (pname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Community tables (copied to the DW server through pcu_dw_track)
CREATE TABLE village (
  village_id int NOT NULL,
  village_moo int NULL,
  village_name varchar(150) NULL,
  kev_guid varchar(50) NULL,
  PRIMARY KEY (village_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE person_epi_vaccine (
  person_epi_id int NOT NULL,
  person_epi_vaccine_id int NOT NULL,
  vaccine_date date NULL,
  kev_guid varchar(50) NULL,
  PRIMARY KEY (person_epi_id, person_epi_vaccine_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Change tracking: rows changed while offline, and community rows for the DW server
CREATE TABLE offline_track (
  offline_track_id int NOT NULL,
  table_name varchar(100) NULL,
  track_datetime datetime NULL,
  sync_ok char(1) NULL,
  modify_type varchar(10) NULL,
  key_field varchar(150) NULL,
  key_value varchar(150) NULL,
  PRIMARY KEY (offline_track_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE pcu_dw_track (
  pcu_dw_track_id int NOT NULL,
  table_name varchar(100) NULL,
  modify_type varchar(10) NULL,
  key_field varchar(150) NULL,
  key_value varchar(150) NULL,
  kev_guid varchar(50) NULL,
  PRIMARY KEY (pcu_dw_track_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Scratch rows of reports, by report name
CREATE TABLE tempreport (
  reportname varchar(50) NOT NULL,
  id varchar(100) NOT NULL,
  num int NOT NULL,
  num2 double NULL,
  name varchar(250) NULL,
  name1 varchar(250) NULL,
  name2 varchar(250) NULL,
  name3 varchar(250) NULL,
  name4 varchar(250) NULL,
  name5 varchar(250) NULL,
  name6 varchar(250) NULL,
  name7 varchar(250) NULL,
  date1 date NULL,
  date2 date NULL,
  date3 time NULL,
  PRIMARY KEY (reportname, id, num)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
