-- The hospital database: the tables of the hospital system that Ravelle reads and writes,
-- in the shape the program uses them (MariaDB, tis620 text). The demo database and every
-- test database are created from this file; data comes afterwards (the demo generator,
-- the test fixtures). A table the program starts to use is added here, once.

-- Users, groups and rights
CREATE TABLE opduser (
  loginname varchar(50) NOT NULL,
  password varchar(250) NULL,
  passweb varchar(50) NULL,
  name varchar(100) NULL,
  entryposition varchar(100) NULL,
  groupname varchar(50) NULL,
  accessright text NULL,
  doctorcode varchar(10) NULL,
  hospital_department_id int NULL,
  drug_access_level int NULL,
  max_station int NULL,
  password_recheck_date int NULL,
  account_disable char(1) NULL,
  restrict_ward_access char(1) NULL,
  lab_staff char(1) NULL,
  viewallmenu char(1) NULL,
  visible_menu text NULL,
  picture longblob NULL,
  department varchar(50) NULL,
  departmentposition varchar(100) NULL,
  startfullscreen char(1) NULL,
  show_tip char(1) NULL,
  nhso_user varchar(50) NULL,
  nhso_password varchar(250) NULL,
  no_lab_result_display char(1) NULL,
  no_doctor_consult_display char(1) NULL,
  no_announce_display char(1) NULL,
  hospcode varchar(5) NULL,
  online_status int NULL,
  harddisk_no varchar(20) NULL,
  mac_address varchar(20) NULL,
  computer_name varchar(50) NULL,
  local_ip varchar(50) NULL,
  PRIMARY KEY (loginname),
  KEY ix_opduser_groupname (groupname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opdgroup (
  groupname varchar(50) NOT NULL,
  accessright text NULL,
  drug_access_level int NULL,
  viewallmenu char(1) NULL,
  visible_menu text NULL,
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
  chronic char(1) NULL,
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
  spclty char(2) NULL,
  tname varchar(250) NULL,
  code3 varchar(3) NULL,
  code4 varchar(7) NULL,
  code5 varchar(7) NULL,
  sex char(1) NULL,
  ipd_valid char(1) NULL,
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
  ill_visit char(1) NULL,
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
  marrystatus char(1) NULL,
  occupation varchar(4) NULL,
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
  last_visit date NULL,
  inregion char(1) NULL,
  fatherlname varchar(100) NULL,
  motherlname varchar(100) NULL,
  nationality varchar(3) NULL,
  death char(1) NULL,
  deathday date NULL,
  death_code504 varchar(10) NULL,
  death_diag varchar(7) NULL,
  kev_guid varchar(38) NULL,
  father_cid varchar(13) NULL,
  mother_cid varchar(13) NULL,
  bloodgrp varchar(20) NULL,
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
  expiredate date NULL,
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
  pttype char(2) NULL,
  pt_subtype int NULL,
  hospmain varchar(5) NULL,
  hospsub varchar(5) NULL,
  pttypeno varchar(50) NULL,
  has_insurance char(1) NULL,
  cur_dep char(3) NULL,
  cur_dep_time time NULL,
  pt_priority int NULL,
  ovstost char(2) NULL,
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
  spclty char(2) NULL,
  ivstist char(2) NULL,
  pttype char(2) NULL,
  admdoctor varchar(7) NULL,
  incharge_doctor varchar(7) NULL,
  dchtype char(2) NULL,
  ot int NULL,
  first_ward char(2) NULL,
  operation_status char(1) NULL,
  rw double NULL,
  PRIMARY KEY (an),
  KEY ix_ipt_hn (hn),
  KEY ix_ipt_ward (ward, dchstts)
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
  retype varchar(150) NULL,
  last_an varchar(9) NULL,
  detail text NULL,
  register_date date NULL,
  loginname varchar(50) NULL,
  save_date datetime NULL,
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
  drugaccount varchar(10) NULL,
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
  charge_paidst char(2) NULL,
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
  address_id varchar(6) NULL,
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

-- Database tools: the structure definition (rewritten by the structure upgrade from the
-- shipped definition files, or filled from the live database by the structure export)
CREATE TABLE kevra_ddl_field (
  table_name varchar(150) NOT NULL DEFAULT '',
  field_name varchar(150) NOT NULL DEFAULT '',
  field_type_mysql varchar(100) NULL,
  field_type_postgresql varchar(100) NULL,
  field_type_mssql varchar(100) NULL,
  field_type_interbase varchar(100) NULL,
  field_width int(11) NULL,
  field_null varchar(10) NULL,
  field_number int(11) NULL,
  field_primary char(1) NULL,
  field_type_oracle varchar(150) NULL,
  field_type_native varchar(100) NULL,
  field_precision int(11) NULL,
  field_precision_text varchar(100) NULL,
  PRIMARY KEY (table_name, field_name),
  KEY ix_kevra_ddl_field_field_name (field_name),
  KEY ix_kevra_ddl_field_table_name (table_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE kevra_ddl_index (
  table_name varchar(150) NOT NULL DEFAULT '',
  index_name varchar(150) NOT NULL DEFAULT '',
  field_number int(11) NULL,
  field_name varchar(150) NOT NULL DEFAULT '',
  index_unique char(1) NULL,
  index_seq int(11) NULL,
  PRIMARY KEY (table_name, index_name, field_name),
  KEY ix_kevra_ddl_index_index_name (index_name),
  KEY ix_kevra_ddl_index_table_name (table_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE kevramini_ddl_table (
  table_name varchar(150) NOT NULL,
  PRIMARY KEY (table_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- One row per finished backup
CREATE TABLE system_backup_log (
  backup_log_id int NOT NULL,
  backup_datetime datetime NULL,
  backup_computer varchar(250) NULL,
  backup_filename varchar(250) NULL,
  backup_size bigint NULL,
  PRIMARY KEY (backup_log_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Visits: rights, diagnoses, item lines and the visit summary that the visit resync rebuilds
CREATE TABLE pttype (
  pttype char(2) NOT NULL,
  name varchar(150) NULL,
  pcode char(2) NULL,
  region_type int NULL,
  paidst char(2) NULL,
  debtor char(1) NULL,
  use_contract_id char(1) NULL,
  max_debt_money double NULL,
  PRIMARY KEY (pttype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ovstdiag (
  ovst_diag_id int NOT NULL,
  vn varchar(13) NULL,
  hn varchar(9) NULL,
  vstdate date NULL,
  icd10 varchar(9) NULL,
  diagtype char(1) NULL,
  PRIMARY KEY (ovst_diag_id),
  KEY ix_ovstdiag_vn (vn),
  KEY ix_ovstdiag_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opitemrece (
  kev_guid varchar(38) NOT NULL,
  vn varchar(13) NULL,
  hn varchar(9) NULL,
  icode varchar(7) NULL,
  vstdate date NULL,
  rxdate date NULL,
  pttype char(2) NULL,
  paidst char(2) NULL,
  income char(2) NULL,
  qty int NULL,
  unitprice double NULL,
  sum_price double NULL,
  sub_type char(1) NULL,
  cost double NULL,
  discount double NULL,
  finance_number varchar(20) NULL,
  node_id varchar(30) NULL,
  an varchar(9) NULL,
  order_no varchar(20) NULL,
  drugusage varchar(10) NULL,
  PRIMARY KEY (kev_guid),
  KEY ix_opitemrece_vn (vn),
  KEY ix_opitemrece_an (an, order_no)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE vn_stat (
  vn varchar(13) NOT NULL,
  hn varchar(9) NULL,
  vstdate date NULL,
  pttype char(2) NULL,
  spclty char(2) NULL,
  hospmain varchar(5) NULL,
  hospsub varchar(5) NULL,
  pdx varchar(9) NULL,
  main_pdx varchar(3) NULL,
  sex char(1) NULL,
  cid varchar(13) NULL,
  pcode char(2) NULL,
  aid varchar(6) NULL,
  pttype_in_region char(1) NULL,
  income double NULL,
  inc01 double NULL, inc02 double NULL, inc03 double NULL, inc04 double NULL, inc05 double NULL,
  inc06 double NULL, inc07 double NULL, inc08 double NULL, inc09 double NULL, inc10 double NULL,
  inc11 double NULL, inc12 double NULL, inc13 double NULL, inc14 double NULL, inc15 double NULL,
  inc16 double NULL, inc17 double NULL,
  count_in_day int NULL,
  count_in_month int NULL,
  count_in_year int NULL,
  pt_subtype int NULL,
  dx_doctor varchar(7) NULL,
  rcpno_list text NULL,
  debt_id_list text NULL,
  ill_visit char(1) NULL,
  pttypeno varchar(50) NULL,
  hcode varchar(5) NULL,
  pttype_expire date NULL,
  pttype_begin date NULL,
  ym char(7) NULL,
  dx0 varchar(9) NULL, dx1 varchar(9) NULL, dx2 varchar(9) NULL,
  dx3 varchar(9) NULL, dx4 varchar(9) NULL, dx5 varchar(9) NULL,
  op0 varchar(9) NULL, op1 varchar(9) NULL, op2 varchar(9) NULL,
  op3 varchar(9) NULL, op4 varchar(9) NULL, op5 varchar(9) NULL,
  lastvisit int NULL,
  lastvisit_hour int NULL,
  old_diagnosis char(1) NULL,
  age_y int NULL,
  age_m int NULL,
  age_d int NULL,
  moopart varchar(3) NULL,
  pttype_in_chwpart char(1) NULL,
  uc_money double NULL,
  paid_money double NULL,
  rcpt_money double NULL,
  remain_money double NULL,
  discount_money double NULL,
  item_money double NULL,
  inc_drug double NULL,
  inc_nondrug double NULL,
  PRIMARY KEY (vn),
  KEY ix_vn_stat_hn (hn),
  KEY ix_vn_stat_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- The rest of the visit's rows that the visit resync reads or rebuilds: income summaries,
-- receipts, debts and arrears, fee rules, sequence, blood-sugar history and monitoring
CREATE TABLE inc_opd_stat (
  vn varchar(13) NOT NULL,
  hn varchar(9) NULL,
  pttype char(2) NULL,
  vstdate date NULL,
  income double NULL,
  uincome double NULL,
  inc01 double NULL, inc02 double NULL, inc03 double NULL, inc04 double NULL, inc05 double NULL,
  inc06 double NULL, inc07 double NULL, inc08 double NULL, inc09 double NULL, inc10 double NULL,
  inc11 double NULL, inc12 double NULL, inc13 double NULL, inc14 double NULL, inc15 double NULL,
  inc16 double NULL, inc17 double NULL,
  uinc01 double NULL, uinc02 double NULL, uinc03 double NULL, uinc04 double NULL, uinc05 double NULL,
  uinc06 double NULL, uinc07 double NULL, uinc08 double NULL, uinc09 double NULL, uinc10 double NULL,
  uinc11 double NULL, uinc12 double NULL, uinc13 double NULL, uinc14 double NULL, uinc15 double NULL,
  uinc16 double NULL, uinc17 double NULL,
  inc_drug double NULL,
  inc_nondrug double NULL,
  uinc_drug double NULL,
  uinc_nondrug double NULL,
  PRIMARY KEY (vn),
  KEY ix_inc_opd_stat_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE incoth (
  incoth_id int NOT NULL AUTO_INCREMENT,
  vn varchar(13) NULL,
  hn varchar(9) NULL,
  billdate date NULL,
  billtime time NULL,
  incdate date NULL,
  inctime time NULL,
  verify char(1) NULL,
  paidst char(2) NULL,
  pttype char(2) NULL,
  income char(2) NULL,
  rcptamt double NULL,
  PRIMARY KEY (incoth_id),
  KEY ix_incoth_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE incoth_summary (
  incoth_summary_id int NOT NULL AUTO_INCREMENT,
  vn varchar(13) NULL,
  income char(2) NULL,
  paidst char(2) NULL,
  rcptamt double NULL,
  PRIMARY KEY (incoth_summary_id),
  KEY ix_incoth_summary_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opitemrece_summary (
  kev_guid varchar(38) NOT NULL,
  vn varchar(13) NULL,
  rxdate date NULL,
  icode varchar(7) NULL,
  qty int NULL,
  sum_price double NULL,
  department varchar(3) NULL,
  income char(2) NULL,
  PRIMARY KEY (kev_guid),
  KEY ix_opitemrece_summary_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opitemrece_charge (
  kev_guid varchar(38) NOT NULL,
  vn varchar(13) NULL,
  icode varchar(7) NULL,
  charge_guid varchar(38) NULL,
  charge_money double NULL,
  PRIMARY KEY (kev_guid),
  KEY ix_opitemrece_charge_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE nondrug_charge (
  icode varchar(7) NOT NULL,
  pttype char(2) NOT NULL,
  charge_icode varchar(7) NULL,
  charge_money double NULL,
  PRIMARY KEY (icode, pttype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE service_pay (
  pttype char(2) NOT NULL,
  icode varchar(7) NOT NULL,
  PRIMARY KEY (pttype, icode),
  KEY ix_service_pay_icode (icode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ovst_finance (
  vn varchar(13) NOT NULL,
  finance_status int NULL,
  PRIMARY KEY (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ovst_business_contact (
  vn varchar(13) NOT NULL,
  max_debt_money double NULL,
  PRIMARY KEY (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE ovst_seq (
  vn varchar(13) NOT NULL,
  seq_id int NULL,
  PRIMARY KEY (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE pttypehistory (
  hn varchar(9) NOT NULL,
  pttype char(2) NOT NULL,
  pttypeno varchar(50) NOT NULL,
  begindate date NULL,
  expiredate date NULL,
  PRIMARY KEY (hn, pttype, pttypeno)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE income_group (
  income_group char(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (income_group)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_print (
  finance_number varchar(20) NOT NULL,
  rcpno varchar(20) NULL,
  vn varchar(13) NULL,
  department varchar(3) NULL,
  pttype char(2) NULL,
  bill_amount double NULL,
  discount double NULL,
  PRIMARY KEY (finance_number),
  KEY ix_rcpt_print_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_print_detail (
  rcpt_print_detail_id int NOT NULL AUTO_INCREMENT,
  finance_number varchar(20) NULL,
  income char(2) NULL,
  paidst char(2) NULL,
  rcptamt double NULL,
  PRIMARY KEY (rcpt_print_detail_id),
  KEY ix_rcpt_print_detail_finance_number (finance_number)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_abort (
  rcpno varchar(20) NOT NULL,
  vn varchar(13) NULL,
  PRIMARY KEY (rcpno),
  KEY ix_rcpt_abort_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_debt (
  debt_id int NOT NULL,
  vn varchar(13) NULL,
  amount double NULL,
  PRIMARY KEY (debt_id),
  KEY ix_rcpt_debt_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_debt_cancel (
  debt_id int NOT NULL,
  vn varchar(13) NULL,
  PRIMARY KEY (debt_id),
  KEY ix_rcpt_debt_cancel_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_arrear (
  arrear_id int NOT NULL,
  vn varchar(13) NULL,
  amount double NULL,
  paid char(1) NULL,
  PRIMARY KEY (arrear_id),
  KEY ix_rcpt_arrear_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE rcpt_arrear_detail (
  rcpt_arrear_detail_id int NOT NULL AUTO_INCREMENT,
  arrear_id int NULL,
  income char(2) NULL,
  amount double NULL,
  PRIMARY KEY (rcpt_arrear_detail_id),
  KEY ix_rcpt_arrear_detail_arrear_id (arrear_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opdscreen (
  vn varchar(13) NOT NULL,
  hn varchar(9) NULL,
  fbs double NULL,
  vstdate date NULL,
  bw double NULL,
  height double NULL,
  bmi double NULL,
  bps double NULL,
  bpd double NULL,
  pulse double NULL,
  rr double NULL,
  temperature double NULL,
  waist double NULL,
  PRIMARY KEY (vn),
  KEY ix_opdscreen_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE fbshistory (
  vn varchar(13) NOT NULL,
  hn varchar(9) NULL,
  fbs1mo double NULL, fbs2mo double NULL, fbs3mo double NULL,
  fbs4mo double NULL, fbs5mo double NULL, fbs6mo double NULL,
  PRIMARY KEY (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE monitor_criteria (
  monitor_criteria_id int NOT NULL,
  name varchar(150) NULL,
  monitor_criteria_sql text NULL,
  PRIMARY KEY (monitor_criteria_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE opd_monitor (
  monitor_id int NOT NULL,
  vn varchar(13) NULL,
  monitor_criteria_id int NULL,
  result_count int NULL,
  PRIMARY KEY (monitor_id),
  UNIQUE KEY ux_opd_monitor_vn_criteria (vn, monitor_criteria_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- Community tables: houses of a village and the persons living in them
CREATE TABLE house (
  house_id int NOT NULL,
  village_id int NULL,
  address varchar(150) NULL,
  PRIMARY KEY (house_id),
  KEY ix_house_village_id (village_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE person (
  person_id int NOT NULL,
  house_id int NULL,
  cid varchar(13) NULL,
  pname varchar(25) NULL,
  fname varchar(100) NULL,
  lname varchar(100) NULL,
  birthdate date NULL,
  drug_allergy varchar(250) NULL,
  pttype char(2) NULL,
  death char(1) NULL,
  PRIMARY KEY (person_id),
  KEY ix_person_house_id (house_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Stored report templates (layout, SQL text, parameter items, script) and their earlier states
CREATE TABLE reporttemplate (
  name varchar(250) NOT NULL,
  module varchar(50) NULL,
  db varchar(10) NULL,
  template longblob NULL,
  sqltext longtext NULL,
  sqlparam longtext NULL,
  script longtext NULL,
  script_dfm longtext NULL,
  ignore_presetvalue char(1) NULL,
  last_update datetime NULL,
  report_version double NULL,
  template_preview longblob NULL,
  preview_pdf longblob NULL,
  preview_jpg longblob NULL,
  PRIMARY KEY (name),
  KEY ix_reporttemplate_module (module)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE reporttemplate_history (
  name varchar(250) NOT NULL,
  template longblob NULL,
  sqltext longtext NULL,
  sqlparam longtext NULL,
  db varchar(10) NULL,
  script longtext NULL,
  version int NOT NULL,
  create_date_time datetime NULL,
  hcode varchar(5) NULL,
  staff varchar(25) NULL,
  module varchar(50) NULL,
  PRIMARY KEY (name, version)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- User management
CREATE TABLE access_menu (
  name varchar(100) NOT NULL,
  caption varchar(200) NULL,
  menutype int NULL,
  module_name varchar(100) NULL,
  description varchar(200) NULL,
  menu_level int NULL,
  PRIMARY KEY (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE hospital_department (
  id int NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE user_finger_template (
  id int NOT NULL,
  loginname varchar(50) NULL,
  PRIMARY KEY (id),
  KEY ix_user_finger_template_loginname (loginname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE user_finger_scan (
  id int NOT NULL,
  scan_image longblob NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE znblog (
  znblog_id int NOT NULL AUTO_INCREMENT,
  loginname varchar(50) NULL,
  logtime datetime NULL,
  tablename varchar(100) NULL,
  modifytype varchar(20) NULL,
  log_id varchar(50) NULL,
  detail text NULL,
  old_delta text NULL,
  new_delta text NULL,
  PRIMARY KEY (znblog_id),
  KEY ix_znblog_loginname (loginname, logtime)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Online look-ups
CREATE TABLE opd_allergy (
  hn varchar(9) NOT NULL,
  agent varchar(150) NOT NULL,
  symptom varchar(250) NULL,
  report_date date NULL,
  PRIMARY KEY (hn, agent)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE person_address (
  person_id int NOT NULL,
  addrpart varchar(50) NULL,
  moopart varchar(3) NULL,
  tmbpart char(2) NULL,
  amppart char(2) NULL,
  chwpart char(2) NULL,
  PRIMARY KEY (person_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Scripts
-- Stored scripts run by name: the unit source and its form text, kept as the bytes written.
CREATE TABLE sys_app_script (
  script_name varchar(250) NOT NULL,
  script_text longblob NULL,
  script_dfm longblob NULL,
  PRIMARY KEY (script_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Named items of the workstation's own store; local scripts are rows of the categories
-- "SCRIPT" (unit source) and "SCRIPT-DFM" (form text).
CREATE TABLE doraemon (
  category varchar(50) NOT NULL,
  itemname varchar(250) NOT NULL,
  itemtype varchar(50) NOT NULL,
  itemdata longblob NULL,
  PRIMARY KEY (category, itemname, itemtype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Office registers II: Thai traditional medicine queue, telephone log, salary slips,
-- students, sounds
CREATE TABLE ovstost (
  ovstost char(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (ovstost)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- The Thai traditional medicine service record of a visit (dn: service number).
CREATE TABLE dtmain (
  dn varchar(15) NOT NULL,
  vn varchar(13) NULL,
  hn varchar(9) NULL,
  vstdate date NULL,
  tm_no int NULL,
  PRIMARY KEY (dn),
  KEY ix_dtmain_vn (vn),
  KEY ix_dtmain_vstdate (vstdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dt_list (
  vn varchar(13) NOT NULL,
  dt_list varchar(250) NULL,
  PRIMARY KEY (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE rx_operator (
  vn varchar(13) NOT NULL,
  pay char(1) NULL,
  PRIMARY KEY (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Telephone calls recorded by the exchange; a call is one extension, time, date and class.
CREATE TABLE pabx_log (
  pabx_id int NOT NULL,
  tel_date date NULL,
  tel_time varchar(5) NULL,
  tel_class varchar(3) NULL,
  num_of_day varchar(2) NULL,
  line varchar(3) NULL,
  station varchar(10) NULL,
  dialled varchar(20) NULL,
  duration varchar(8) NULL,
  account varchar(20) NULL,
  tel_to varchar(150) NULL,
  tel_subject varchar(250) NULL,
  tel_by varchar(150) NULL,
  cost double NULL,
  PRIMARY KEY (pabx_id),
  UNIQUE KEY ux_pabx_log_call (station, tel_time, tel_date, tel_class),
  KEY ix_pabx_log_date (tel_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE pabx_map (
  tel_number varchar(10) NOT NULL,
  hospital_department_id int NULL,
  staff_login varchar(50) NULL,
  PRIMARY KEY (tel_number),
  KEY ix_pabx_map_login (staff_login)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Salary slips: each workstation fills a temporary table of this name and shape on its own
-- connection; this shared table stays empty (report templates are designed against it).
CREATE TABLE salary_slip (
  a int NOT NULL,
  b varchar(250) NULL,
  c varchar(250) NULL,
  d varchar(250) NULL,
  e varchar(250) NULL,
  f double NULL,
  g double NULL,
  h double NULL,
  i double NULL,
  j double NULL,
  k double NULL,
  l double NULL,
  m double NULL,
  n double NULL,
  o double NULL,
  p double NULL,
  q double NULL,
  r double NULL,
  s double NULL,
  t double NULL,
  u double NULL,
  v double NULL,
  w double NULL,
  x double NULL,
  y double NULL,
  z double NULL,
  aa double NULL,
  ab double NULL,
  ac double NULL,
  ad double NULL,
  ae double NULL,
  KEY ix_salary_slip_a (a)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE student (
  student_id int NOT NULL,
  pid varchar(13) NULL,
  sex char(1) NULL,
  birthday date NULL,
  school_id int NULL,
  school_class_id int NULL,
  school_type_id int NULL,
  fname varchar(100) NULL,
  lname varchar(100) NULL,
  weigth double NULL,
  heigth double NULL,
  PRIMARY KEY (student_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Announcement sounds and when they play (soundplay: day of the month, empty every day).
CREATE TABLE sound (
  sid varchar(5) NOT NULL,
  sname varchar(45) NULL,
  sfile longblob NULL,
  stype varchar(5) NULL,
  PRIMARY KEY (sid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE soundplay (
  soundplay_id int NOT NULL,
  sid varchar(5) NULL,
  ward char(2) NULL,
  day varchar(2) NULL,
  start_time time NULL,
  PRIMARY KEY (soundplay_id),
  KEY ix_soundplay_sid (sid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Office registers I: incoming documents, supplies orders and stock, car trips and IT
-- maintenance requests, discharge plans
CREATE TABLE book_rcv (
  idreceive int NOT NULL,
  savedatetime datetime NOT NULL,
  rcvdatetime datetime NULL,
  bookno varchar(100) NULL,
  piority varchar(50) NULL,
  mediatype varchar(50) NULL,
  bookfrom varchar(250) NULL,
  subject varchar(250) NULL,
  detail text NULL,
  action varchar(250) NULL,
  rcvname varchar(150) NULL,
  file_position int NULL,
  office_no int NULL,
  duedate date NULL,
  duedate_message varchar(250) NULL,
  complete char(1) NULL,
  hidden_level varchar(50) NULL,
  SubBookNo varchar(50) NULL,
  dep_rcv_Id varchar(50) NULL,
  dep_rcv_date date NULL,
  dep_refer varchar(100) NULL,
  assign varchar(150) NULL,
  dep_no varchar(50) NULL,
  recive_sign varchar(150) NULL,
  cna_suboff varchar(150) NULL,
  PRIMARY KEY (idreceive, savedatetime),
  KEY ix_book_rcv_savedatetime (savedatetime),
  KEY ix_book_rcv_bookno (bookno, rcvdatetime),
  KEY ix_book_rcv_duedate (duedate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE book_tooffice (
  idreceive int NOT NULL,
  savedatetime datetime NOT NULL,
  office_no varchar(10) NOT NULL,
  rcvdatetime datetime NULL,
  PRIMARY KEY (idreceive, savedatetime, office_no)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE book_file (
  file_position_id int NOT NULL,
  file_name varchar(150) NULL,
  PRIMARY KEY (file_position_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE book_depart (
  OfficeNo int NOT NULL,
  depart varchar(150) NULL,
  PRIMARY KEY (OfficeNo)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE book_suboffice (
  officeno varchar(10) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (officeno)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE book_codeoffice (
  codeoffice varchar(50) NOT NULL,
  PRIMARY KEY (codeoffice)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_order (
  id varchar(12) NOT NULL,
  datetime datetime NULL,
  name varchar(250) NULL,
  pgroup varchar(10) NULL,
  supplier varchar(10) NULL,
  reqto varchar(250) NULL,
  reason varchar(250) NULL,
  orderby varchar(10) NULL,
  orderman varchar(10) NULL,
  order_acc varchar(10) NULL,
  order_boss varchar(10) NULL,
  order_add varchar(10) NULL,
  order_psd varchar(10) NULL,
  order_psd_check varchar(10) NULL,
  man1 varchar(10) NULL,
  man2 varchar(10) NULL,
  man3 varchar(10) NULL,
  budget_id varchar(10) NULL,
  ordertype varchar(10) NULL,
  budget varchar(10) NULL,
  no varchar(50) NULL,
  yearbudget varchar(4) NULL,
  total decimal(16,4) NULL,
  vat decimal(16,4) NULL,
  totalall decimal(16,4) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_order_detail (
  id varchar(12) NOT NULL,
  pcode int NOT NULL,
  pvalue int NULL,
  pstock int NULL,
  pratio int NULL,
  pprice decimal(16,4) NULL,
  std_price decimal(16,4) NULL,
  lastprice decimal(16,4) NULL,
  budget varchar(10) NULL,
  KEY ix_psd_order_detail_id (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_product (
  id int NOT NULL,
  name varchar(250) NULL,
  punit varchar(50) NULL,
  pprice decimal(16,4) NULL,
  ptype varchar(10) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_supplier (
  id varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_pgroup (
  id varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_man (
  id varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE psd_budget (
  id varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE stockin (
  stockin_id varchar(12) NOT NULL,
  indate datetime NULL,
  doc_no varchar(50) NULL,
  supplier_no varchar(10) NULL,
  recieve_by varchar(10) NULL,
  PRIMARY KEY (stockin_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE stockout (
  stockout_id varchar(12) NOT NULL,
  outdate datetime NULL,
  doc_no varchar(50) NULL,
  customer_no varchar(10) NULL,
  send_by varchar(10) NULL,
  PRIMARY KEY (stockout_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE stockcard (
  stock_id varchar(12) NOT NULL,
  stocktype char(1) NOT NULL,
  lot_id varchar(36) NOT NULL,
  pcode varchar(10) NULL,
  cprice decimal(16,4) NULL,
  r_qty int NULL,
  s_qty int NULL,
  docno varchar(50) NULL,
  PRIMARY KEY (stock_id, stocktype, lot_id),
  KEY ix_stockcard_lot (lot_id, stocktype),
  KEY ix_stockcard_pcode (pcode, stocktype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE supplier (
  code varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE customer (
  code varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE employee (
  id varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE product_group (
  gcode varchar(10) NOT NULL,
  gname varchar(150) NULL,
  PRIMARY KEY (gcode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE car (
  car_no varchar(20) NOT NULL,
  car_brand varchar(100) NULL,
  PRIMARY KEY (car_no)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE car_driver (
  driver_id int NOT NULL,
  driver_name varchar(150) NULL,
  PRIMARY KEY (driver_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE activity (
  activity_id int NOT NULL,
  activity_name varchar(250) NULL,
  activity_unit varchar(50) NULL,
  hospital_department_id int NULL,
  PRIMARY KEY (activity_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE car_oilshop (
  shop_code varchar(10) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (shop_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE car_log (
  car_log_id int NOT NULL,
  go_date date NULL,
  go_time time NULL,
  back_date date NULL,
  back_time time NULL,
  car_no varchar(20) NULL,
  driver_id int NULL,
  request_by_department_id int NULL,
  request_by varchar(150) NULL,
  activity_id int NULL,
  to_place varchar(250) NULL,
  subject varchar(250) NULL,
  passenger text NULL,
  meter_go int NULL,
  meter_back int NULL,
  oil_refill decimal(10,2) NULL,
  oil_price decimal(12,2) NULL,
  repair_price decimal(12,2) NULL,
  repair_detail text NULL,
  bill_no varchar(50) NULL,
  oilshop_code varchar(10) NULL,
  PRIMARY KEY (car_log_id),
  KEY ix_car_log_go_date (go_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE car_passenger (
  car_log_id int NOT NULL,
  department_id int NOT NULL,
  PRIMARY KEY (car_log_id, department_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE it_maintenance (
  maintenance_id int NOT NULL,
  inform_date date NULL,
  inform_time time NULL,
  inform_by varchar(150) NULL,
  inrorm_dep varchar(150) NULL,
  recieve_by varchar(150) NULL,
  maintenance_promblem text NULL,
  maintenance_piority_id int NULL,
  maintenance_importance_id int NULL,
  maintenance_group_id int NULL,
  maintenance_by varchar(150) NULL,
  maintenance_reson text NULL,
  maintenance_todo text NULL,
  maintenance_result text NULL,
  finish_date date NULL,
  finish_time time NULL,
  budget decimal(12,2) NULL,
  finish_progress int NULL,
  piority varchar(50) NULL,
  piority_yn char(1) NULL,
  PRIMARY KEY (maintenance_id),
  KEY ix_it_maintenance_inform_date (inform_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE it_maintenance_piority (
  piority_id int NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (piority_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE it_maintenance_importance (
  importance_id int NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (importance_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE it_maintenance_group (
  group_id int NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (group_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dcplan (
  hhc varchar(10) NOT NULL,
  hhcrefer varchar(20) NULL,
  hn varchar(9) NULL,
  an varchar(9) NULL,
  ward varchar(150) NULL,
  dx varchar(250) NULL,
  disc date NULL,
  prob_continue varchar(2) NULL,
  prob_other varchar(250) NULL,
  contact_phone varchar(50) NULL,
  tohosp varchar(5) NULL,
  telhosp varchar(50) NULL,
  result_after_dx varchar(2) NULL,
  result_other varchar(250) NULL,
  teldate date NULL,
  PRIMARY KEY (hhc),
  KEY ix_dcplan_disc (disc)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dcplan_problem (
  code varchar(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dcplan_result (
  code varchar(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Thai traditional medicine services and their export
CREATE TABLE an_stat (
  an varchar(9) NOT NULL,
  hn varchar(9) NULL,
  vn varchar(13) NULL,
  regdate date NULL,
  dchdate date NULL,
  sex char(1) NULL,
  pttype char(2) NULL,
  pdx varchar(9) NULL,
  dx1 varchar(9) NULL, dx2 varchar(9) NULL, dx3 varchar(9) NULL, dx4 varchar(9) NULL, dx5 varchar(9) NULL,
  admdate int NULL,
  income double NULL,
  age_y int NULL,
  paid_money double NULL,
  rcpt_money double NULL,
  remain_money double NULL,
  PRIMARY KEY (an),
  KEY ix_an_stat_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_doctor (
  health_med_doctor_id int NOT NULL,
  pname varchar(25) NULL,
  fname varchar(100) NULL,
  lname varchar(100) NULL,
  license_number varchar(20) NULL,
  health_med_curriculum_id int NULL,
  health_med_educational_id int NULL,
  health_med_institute_type_id int NULL,
  health_med_institute_id int NULL,
  health_med_license_type_id int NULL,
  health_med_doctor_type_id int NULL,
  health_med_curriculum_other varchar(200) NULL,
  health_med_educational_other varchar(200) NULL,
  health_med_institute_type_other varchar(200) NULL,
  health_med_institute_other varchar(200) NULL,
  cid varchar(13) NULL,
  health_med_doctor_name varchar(150) NULL,
  PRIMARY KEY (health_med_doctor_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_provider (
  health_med_provider_id int NOT NULL,
  health_med_provider_pname varchar(25) NULL,
  health_med_provider_fname varchar(100) NULL,
  health_med_provider_lname varchar(100) NULL,
  health_med_provider_license_no varchar(20) NULL,
  health_med_curriculum_id int NULL,
  health_med_educational_id int NULL,
  health_med_institute_type_id int NULL,
  health_med_institute_id int NULL,
  health_med_license_type_id int NULL,
  health_med_provider_type_id int NULL,
  health_med_provider_category_id int NULL,
  cid varchar(13) NULL,
  PRIMARY KEY (health_med_provider_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_medication (
  health_med_medication_code varchar(10) NOT NULL,
  health_med_medication_name varchar(200) NULL,
  price double NULL,
  drugusage varchar(100) NULL,
  PRIMARY KEY (health_med_medication_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_provider_service_type (
  health_med_provider_service_type_id int NOT NULL,
  health_med_provider_service_type_code varchar(10) NULL,
  health_med_provider_service_type_name varchar(200) NULL,
  PRIMARY KEY (health_med_provider_service_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_provider_service_type_list (
  health_med_provider_service_type_list_id int NOT NULL,
  health_med_provider_service_type_id int NULL,
  PRIMARY KEY (health_med_provider_service_type_list_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_product (
  health_med_product_id int NOT NULL,
  health_med_product_name varchar(200) NULL,
  health_med_product_type_id int NULL,
  PRIMARY KEY (health_med_product_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_organ (
  health_med_organ_id int NOT NULL,
  health_med_organ_code varchar(10) NULL,
  health_med_organ_name varchar(200) NULL,
  PRIMARY KEY (health_med_organ_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_operation_type (
  health_med_operation_type_id int NOT NULL,
  health_med_operation_type_code varchar(10) NULL,
  health_med_operation_type_name varchar(200) NULL,
  PRIMARY KEY (health_med_operation_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_operation_item (
  health_med_operation_item_id int NOT NULL,
  health_med_operation_item_code varchar(10) NULL,
  health_med_operation_type_id int NULL,
  health_med_operation_item_name varchar(200) NULL,
  PRIMARY KEY (health_med_operation_item_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_service (
  health_med_service_id int NOT NULL,
  health_med_service_type_id int NULL,
  service_date date NULL,
  service_time time NULL,
  hn varchar(9) NULL,
  vn varchar(13) NULL,
  an varchar(9) NULL,
  health_med_doctor_id int NULL,
  health_med_treatment_type_id int NULL,
  PRIMARY KEY (health_med_service_id),
  KEY ix_health_med_service_date (service_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_service_operation (
  health_med_service_operation_id int NOT NULL,
  health_med_service_id int NULL,
  health_med_operation_item_id int NULL,
  health_med_organ_id int NULL,
  service_price double NULL,
  health_med_service_operation_time_minute int NULL,
  PRIMARY KEY (health_med_service_operation_id),
  KEY ix_health_med_service_operation_service (health_med_service_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_service_medication (
  health_med_service_medication_id int NOT NULL,
  health_med_service_id int NULL,
  icode varchar(7) NULL,
  unitprice double NULL,
  qty int NULL,
  drugusage varchar(100) NULL,
  PRIMARY KEY (health_med_service_medication_id),
  KEY ix_health_med_service_medication_service (health_med_service_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Population register import
CREATE TABLE hipdata (
  cid varchar(13) NOT NULL,
  pname varchar(25) NULL,
  fname varchar(100) NULL,
  lname varchar(100) NULL,
  birthdate date NULL,
  sex char(1) NULL,
  tambon varchar(8) NULL,
  moi_status varchar(10) NULL,
  datein date NULL,
  dateexp date NULL,
  hospmain varchar(5) NULL,
  hospsub varchar(5) NULL,
  pttype varchar(5) NULL,
  mtext varchar(250) NULL,
  cardid varchar(20) NULL,
  subtype varchar(5) NULL,
  PRIMARY KEY (cid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- ICNP nursing records, their code tables and the death register
CREATE TABLE micnp_problem (
  micnp_problem_id varchar(20) NOT NULL,
  micnp_problem_name varchar(250) NULL,
  micnp_problem_thainame text NULL,
  micnp_problem_engname text NULL,
  PRIMARY KEY (micnp_problem_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_reason (
  micnp_problem_id varchar(20) NOT NULL,
  micnp_reason_id varchar(20) NOT NULL,
  micnp_reason_name varchar(250) NULL,
  micnp_reason_topic varchar(250) NULL,
  micnp_reason_thainame text NULL,
  micnp_reason_engname text NULL,
  PRIMARY KEY (micnp_problem_id, micnp_reason_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_plan (
  micnp_problem_id varchar(20) NOT NULL,
  micnp_reason_id varchar(20) NULL,
  micnp_plan_id varchar(20) NOT NULL,
  micnp_plan_name text NULL,
  PRIMARY KEY (micnp_problem_id, micnp_plan_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_result (
  micnp_problem_id varchar(20) NOT NULL,
  micnp_reason_id varchar(20) NULL,
  micnp_plan_id varchar(20) NULL,
  micnp_result_id varchar(20) NOT NULL,
  micnp_result_name text NULL,
  PRIMARY KEY (micnp_problem_id, micnp_result_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_plan_list (
  micnp_plan_id varchar(20) NOT NULL,
  micnp_plan_name text NULL,
  PRIMARY KEY (micnp_plan_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp (
  an varchar(9) NOT NULL,
  found_date date NULL,
  found_time time NULL,
  end_date date NULL,
  end_time time NULL,
  loginname varchar(50) NULL,
  save_date datetime NULL,
  micnp_problem_id varchar(20) NULL,
  micnp_reason_id varchar(20) NULL,
  micnp_plan_id varchar(20) NULL,
  micnp_result_id varchar(20) NULL,
  PRIMARY KEY (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
-- The register keeps the chosen code in the *data_id columns (repeated across admissions);

-- Mini ICNP keeps a counter value there. The detail tables therefore have no primary key
-- and are written by all their fields.
CREATE TABLE micnp_problemdata (
  an varchar(9) NOT NULL,
  micnp_problemdata_id varchar(20) NOT NULL,
  micnp_problem_id varchar(20) NULL,
  micnp_problem_thainame text NULL,
  PRIMARY KEY (an, micnp_problemdata_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_reasondata (
  an varchar(9) NULL,
  micnp_problemdata_id varchar(20) NULL,
  micnp_reasondata_id varchar(20) NULL,
  micnp_reason_id varchar(20) NULL,
  micnp_reason_thainame text NULL,
  KEY ix_micnp_reasondata_problem (micnp_problemdata_id),
  KEY ix_micnp_reasondata_an (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_plandata (
  an varchar(9) NULL,
  micnp_problemdata_id varchar(20) NULL,
  micnp_plandata_id varchar(20) NULL,
  micnp_plan_id varchar(20) NULL,
  micnp_plandata_thainame text NULL,
  KEY ix_micnp_plandata_problem (micnp_problemdata_id),
  KEY ix_micnp_plandata_an (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_resultdata (
  an varchar(9) NULL,
  micnp_problemdata_id varchar(20) NULL,
  micnp_resultdata_id varchar(20) NULL,
  micnp_result_id varchar(20) NULL,
  KEY ix_micnp_resultdata_problem (micnp_problemdata_id),
  KEY ix_micnp_resultdata_an (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE micnp_report1 (
  fid varchar(50) NOT NULL,
  no int NOT NULL,
  an varchar(9) NULL,
  found_date date NULL,
  end_date date NULL,
  fsort int NULL,
  loginname varchar(50) NULL,
  problem text NULL,
  plan text NULL,
  result text NULL,
  PRIMARY KEY (fid, no)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE sex (
  code char(1) NOT NULL,
  name varchar(50) NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE occupation (
  occupation varchar(4) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (occupation)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE nationality (
  nationality varchar(3) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (nationality)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE marrystatus (
  code char(1) NOT NULL,
  name varchar(100) NULL,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE rpt_504_name (
  id int NOT NULL,
  name1 varchar(250) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE newborn_death_cuase (
  newborn_death_cause_id int NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (newborn_death_cause_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- The ward's view of its admissions: beds, discharge codes, money status, re-admissions
CREATE TABLE iptadm (
  an varchar(9) NOT NULL,
  bedno varchar(10) NULL,
  bedtype char(2) NULL,
  roomno varchar(10) NULL,
  PRIMARY KEY (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE roomno (
  roomno varchar(10) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (roomno)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dchtype (
  dchtype char(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (dchtype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dchstts (
  dchstts char(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (dchstts)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE finance_status (
  finance_status char(1) NOT NULL,
  name varchar(100) NULL,
  PRIMARY KEY (finance_status)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE ipt_finance_status (
  an varchar(9) NOT NULL,
  finance_status char(1) NULL,
  finance_transfer char(1) NULL,
  finance_lock char(1) NULL,
  PRIMARY KEY (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE readmit_type (
  readmit_type_id int NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (readmit_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Ward drug orders and what the pharmacy dispensed for them
CREATE TABLE ipt_order_no (
  order_no varchar(20) NOT NULL,
  an varchar(9) NULL,
  order_type varchar(5) NULL,
  rxdate date NULL,
  rxtime time NULL,
  ward char(2) NULL,
  order_locked char(1) NULL,
  confirm_prepare char(1) NULL,
  confirm_pay char(1) NULL,
  item_count int NULL,
  amount double NULL,
  entry_staff varchar(50) NULL,
  day_queue int NULL,
  PRIMARY KEY (order_no),
  KEY ix_ipt_order_no_an (an)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE ipt_medication_type (
  ipt_medication_type_id int NOT NULL,
  name varchar(100) NULL,
  PRIMARY KEY (ipt_medication_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE medpay_ipd_head (
  med_rx_number varchar(20) NOT NULL,
  ipt_medication_type_id int NULL,
  PRIMARY KEY (med_rx_number)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE medpay_ipd (
  kev_guid varchar(38) NOT NULL,
  med_real_pay_qty double NULL,
  med_order_number varchar(20) NULL,
  med_plan_number varchar(20) NULL,
  PRIMARY KEY (kev_guid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drugusage (
  drugusage varchar(10) NOT NULL,
  shortlist varchar(150) NULL,
  PRIMARY KEY (drugusage)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- One death row per patient; the register number is taken once.
CREATE TABLE death (
  death_id int NOT NULL,
  hn varchar(9) NULL,
  last_update date NULL,
  death_date date NULL,
  death_time time NULL,
  death_number int NULL,
  death_diag_1 varchar(7) NULL,
  death_diag_2 varchar(7) NULL,
  death_diag_3 varchar(7) NULL,
  death_diag_4 varchar(7) NULL,
  death_diag_date_1 date NULL,
  death_diag_date_2 date NULL,
  death_diag_date_3 date NULL,
  death_diag_date_4 date NULL,
  odisease varchar(7) NULL,
  death_cause varchar(10) NULL,
  death_cause_text varchar(250) NULL,
  death_place varchar(2) NULL,
  death_source int NULL,
  cid varchar(13) NULL,
  an varchar(9) NULL,
  nopreg char(1) NULL,
  wpreg int NULL,
  newborn_death_cause_id int NULL,
  PRIMARY KEY (death_id),
  UNIQUE KEY ux_death_number (death_number),
  KEY ix_death_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE person_death (
  person_id int NOT NULL,
  death_id int NULL,
  hn varchar(9) NULL,
  last_update date NULL,
  death_date date NULL,
  death_time time NULL,
  death_diag_1 varchar(7) NULL,
  death_diag_2 varchar(7) NULL,
  death_diag_3 varchar(7) NULL,
  death_diag_4 varchar(7) NULL,
  odisease varchar(7) NULL,
  death_cause varchar(10) NULL,
  death_place varchar(2) NULL,
  death_source int NULL,
  cid varchar(13) NULL,
  nopreg char(1) NULL,
  wpreg int NULL,
  PRIMARY KEY (person_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Clinic registers: risk reports, CPR log, health check, ER code mapping, drug counselling,
-- drug information and the small clinic tools.
CREATE TABLE risk_level (
  level_name varchar(50) NOT NULL,
  PRIMARY KEY (level_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE risk_relation_program (
  name varchar(150) NOT NULL,
  PRIMARY KEY (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE risk_report (
  risk_id int NOT NULL,
  report_date_time datetime NULL,
  department_id int NULL,
  found_department_id int NULL,
  risk_level varchar(50) NULL,
  subject varchar(250) NULL,
  relation_program varchar(150) NULL,
  risk_detail text NULL,
  risk_prediag text NULL,
  report_by varchar(150) NULL,
  report_user varchar(50) NULL,
  found_date date NULL,
  found_time time NULL,
  report_date date NULL,
  report_time time NULL,
  review_status char(1) NULL,
  review_detail text NULL,
  review_date_time datetime NULL,
  review_staff varchar(50) NULL,
  PRIMARY KEY (risk_id),
  KEY ix_risk_report_date (report_date_time)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE cpr_log (
  code_no int NOT NULL,
  code_id varchar(20) NULL,
  code_by varchar(20) NULL,
  compname varchar(50) NULL,
  soundname varchar(150) NULL,
  sounddate date NULL,
  soundtime time NULL,
  fromip varchar(50) NULL,
  alllog text NULL,
  hn varchar(9) NULL,
  dx varchar(9) NULL,
  cpr_result_id int NULL,
  PRIMARY KEY (code_no)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE lab_items (
  lab_items_code int NOT NULL,
  lab_items_name varchar(150) NULL,
  PRIMARY KEY (lab_items_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE lab_head (
  lab_order_number int NOT NULL,
  vn varchar(13) NULL,
  hn varchar(9) NULL,
  order_date date NULL,
  PRIMARY KEY (lab_order_number),
  KEY ix_lab_head_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE lab_order (
  lab_order_number int NOT NULL,
  lab_items_code int NOT NULL,
  lab_order_result varchar(250) NULL,
  PRIMARY KEY (lab_order_number, lab_items_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- One health-check record per visit: the unique visit keeps two workstations from each
-- adding one.
CREATE TABLE healthcheck (
  healthcheck_id int NOT NULL,
  vn varchar(13) NOT NULL,
  hn varchar(9) NULL,
  save_date date NULL,
  save_by varchar(50) NULL,
  family_mathor_yn char(1) NULL,
  family_mathor_nk char(1) NULL,
  family_mathor_c1 char(1) NULL,
  family_mathor_c2 char(1) NULL,
  family_mathor_c3 char(1) NULL,
  family_mathor_c4 char(1) NULL,
  family_mathor_c5 char(1) NULL,
  family_mathor_c6 char(1) NULL,
  family_mathor_c7 char(1) NULL,
  family_mathor_c8 char(1) NULL,
  family_mathor_c9 char(1) NULL,
  family_mathor_c10 char(1) NULL,
  family_mathor_c11 char(1) NULL,
  family_mathor_c12 char(1) NULL,
  family_sistor_yn char(1) NULL,
  family_sistor_nk char(1) NULL,
  family_sistor_c1 char(1) NULL,
  family_sistor_c2 char(1) NULL,
  family_sistor_c3 char(1) NULL,
  family_sistor_c4 char(1) NULL,
  family_sistor_c5 char(1) NULL,
  family_sistor_c6 char(1) NULL,
  family_sistor_c7 char(1) NULL,
  family_sistor_c8 char(1) NULL,
  family_sistor_c9 char(1) NULL,
  family_sistor_c10 char(1) NULL,
  family_sistor_c11 char(1) NULL,
  family_sistor_c12 char(1) NULL,
  person_history1_1 char(1) NULL,
  person_history1_2 char(1) NULL,
  person_history1_3 char(1) NULL,
  person_history1_4 char(1) NULL,
  person_history1_5 char(1) NULL,
  person_history1_6 char(1) NULL,
  person_history1_7 char(1) NULL,
  person_history1_8 char(1) NULL,
  person_history1_9 char(1) NULL,
  person_history1_10 char(1) NULL,
  person_history1_11 char(1) NULL,
  person_history2_1 char(1) NULL,
  person_history2_2 char(1) NULL,
  person_history2_3 char(1) NULL,
  person_history2_4 char(1) NULL,
  person_history2_5 char(1) NULL,
  person_history3_1 varchar(20) NULL,
  person_history3_2 varchar(20) NULL,
  person_history3_3 varchar(20) NULL,
  person_history3_4 varchar(20) NULL,
  person_history3_5 varchar(20) NULL,
  person_history3_6 varchar(20) NULL,
  person_history3_7 varchar(20) NULL,
  person_history3_8 varchar(20) NULL,
  person_history3_9 varchar(20) NULL,
  person_history3_10 varchar(20) NULL,
  person_history3_11 varchar(20) NULL,
  person_history3_12 varchar(20) NULL,
  person_history3_13 varchar(20) NULL,
  person_history3_14 varchar(20) NULL,
  person_history3_15 varchar(20) NULL,
  person_history4_1 varchar(100) NULL,
  behaviour1 varchar(30) NULL,
  behaviour1_1 varchar(10) NULL,
  behaviour1_2 varchar(10) NULL,
  behaviour1_3_1 char(1) NULL,
  behaviour1_3_2 char(1) NULL,
  behaviour1_3_3 char(1) NULL,
  behaviour1_3_4 char(1) NULL,
  behaviour2 varchar(60) NULL,
  behaviour2_1 varchar(10) NULL,
  behaviour3 varchar(120) NULL,
  behaviour4 varchar(120) NULL,
  behaviour5 varchar(120) NULL,
  behaviour6 varchar(120) NULL,
  behaviour7_1 varchar(30) NULL,
  behaviour7_2 varchar(150) NULL,
  check1 varchar(30) NULL,
  check2 varchar(30) NULL,
  check2_1 varchar(10) NULL,
  check2_2 char(1) NULL,
  check3 varchar(30) NULL,
  check3_1 varchar(10) NULL,
  check3_2 char(1) NULL,
  check4 varchar(40) NULL,
  check5 varchar(150) NULL,
  check6 varchar(60) NULL,
  check7_1 char(1) NULL,
  check7_2 char(1) NULL,
  check7_3 char(1) NULL,
  check7_4 char(1) NULL,
  check7_5 char(1) NULL,
  lab1_1_1 varchar(20) NULL,
  lab1_1_2 char(1) NULL,
  lab1_2_1 varchar(20) NULL,
  lab1_2_2 char(1) NULL,
  lab1_3_1 varchar(20) NULL,
  lab1_3_2 char(1) NULL,
  lab1_4_1 varchar(20) NULL,
  lab1_4_2 varchar(10) NULL,
  lab2 varchar(40) NULL,
  lab3 varchar(30) NULL,
  lab3_wbc char(1) NULL,
  lab3_rbc char(1) NULL,
  lab3_occ char(1) NULL,
  lab4_1 char(1) NULL,
  lab4_2 char(1) NULL,
  lab4_3 char(1) NULL,
  lab4_4 char(1) NULL,
  lab4_5 char(1) NULL,
  lab4_6 char(1) NULL,
  lab4_7 char(1) NULL,
  lab4_8 char(1) NULL,
  lab4_9 char(1) NULL,
  PRIMARY KEY (healthcheck_id),
  UNIQUE KEY ux_healthcheck_vn (vn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE healthcheck_dx (
  healthcheck_field varchar(50) NOT NULL,
  parent_type varchar(10) NOT NULL,
  name varchar(150) NULL,
  clinic char(3) NULL,
  PRIMARY KEY (healthcheck_field, parent_type)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE healthcheck_lab (
  lab_field varchar(50) NOT NULL,
  name varchar(150) NULL,
  lab_items_code int NULL,
  PRIMARY KEY (lab_field)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE er_oper_code (
  er_oper_code varchar(10) NOT NULL,
  name varchar(250) NULL,
  PRIMARY KEY (er_oper_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE er_oper_code_area (
  er_oper_code_area_id int NOT NULL,
  er_oper_code varchar(10) NULL,
  area_name varchar(150) NULL,
  icd10tm_operation_code varchar(10) NULL,
  PRIMARY KEY (er_oper_code_area_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_problem (
  counseling_problem_id int NOT NULL,
  problem_name varchar(150) NULL,
  PRIMARY KEY (counseling_problem_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_pttype (
  counseling_pttype varchar(10) NOT NULL,
  counseling_pttype_name varchar(150) NULL,
  PRIMARY KEY (counseling_pttype)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_visit_type (
  counseling_visit_type_code varchar(10) NOT NULL,
  counseling_visit_type_name varchar(150) NULL,
  PRIMARY KEY (counseling_visit_type_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_dx_group (
  counseling_dx_group_code varchar(10) NOT NULL,
  counseling_dx_group_name varchar(150) NULL,
  PRIMARY KEY (counseling_dx_group_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_drp (
  drug_counseling_drp_code varchar(10) NOT NULL,
  drug_counseling_drp_name varchar(150) NULL,
  PRIMARY KEY (drug_counseling_drp_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_consult (
  drug_counseling_consult_code varchar(10) NOT NULL,
  drug_counseling_consult_name varchar(150) NULL,
  PRIMARY KEY (drug_counseling_consult_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_special_use (
  drug_counseling_special_use_code varchar(10) NOT NULL,
  drug_counseling_special_use_name varchar(150) NULL,
  PRIMARY KEY (drug_counseling_special_use_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_free_device (
  drug_counseling_free_device_code varchar(10) NOT NULL,
  drug_counseling_free_device_name varchar(150) NULL,
  PRIMARY KEY (drug_counseling_free_device_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_list (
  drug_counseling_id int NOT NULL,
  reg_date date NULL,
  reg_time time NULL,
  staff varchar(50) NULL,
  hn varchar(9) NULL,
  from_doctor varchar(7) NULL,
  from_department char(3) NULL,
  problem_id int NULL,
  note varchar(250) NULL,
  department char(3) NULL,
  counseling_pttype varchar(10) NULL,
  counseling_no int NULL,
  counseling_visit_type_code varchar(10) NULL,
  counseling_dx_group_code varchar(10) NULL,
  counseling_dx_group_other_check char(1) NULL,
  counseling_dx_group_other varchar(150) NULL,
  counseling_drp_note text NULL,
  counseling_date date NULL,
  counseling_time time NULL,
  patient_rank_scale varchar(50) NULL,
  appointment_date date NULL,
  appointment_time time NULL,
  doctor varchar(7) NULL,
  appointment char(1) NULL,
  counseling_drp_code varchar(10) NULL,
  counseling_consult_code varchar(10) NULL,
  counseling_special_use_code varchar(10) NULL,
  counseling_free_device_code varchar(10) NULL,
  indication char(1) NULL,
  indication_check char(1) NULL,
  dosage char(1) NULL,
  dosage_check char(1) NULL,
  administration char(1) NULL,
  administration_check char(1) NULL,
  duration char(1) NULL,
  duration_check char(1) NULL,
  drug_interaction char(1) NULL,
  drug_interaction_check char(1) NULL,
  contra_indication char(1) NULL,
  contra_indication_check char(1) NULL,
  outcome_measure char(1) NULL,
  outcome_measure_check char(1) NULL,
  complication char(1) NULL,
  complication_check char(1) NULL,
  adverse_drug_reaction char(1) NULL,
  adverse_drug_reaction_check char(1) NULL,
  patient_care char(1) NULL,
  patient_care_check char(1) NULL,
  patient_problem char(1) NULL,
  patient_problem_check char(1) NULL,
  PRIMARY KEY (drug_counseling_id),
  KEY ix_drug_counseling_list_date (reg_date),
  KEY ix_drug_counseling_list_hn (hn)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_list_drp (
  drug_counseling_id int NOT NULL,
  drug_counseling_drp_code varchar(10) NOT NULL,
  PRIMARY KEY (drug_counseling_id, drug_counseling_drp_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_list_consult (
  drug_counseling_id int NOT NULL,
  drug_counseling_consult_code varchar(10) NOT NULL,
  PRIMARY KEY (drug_counseling_id, drug_counseling_consult_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_list_special_use (
  drug_counseling_id int NOT NULL,
  drug_counseling_special_use_code varchar(10) NOT NULL,
  PRIMARY KEY (drug_counseling_id, drug_counseling_special_use_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_counseling_list_free_device (
  drug_counseling_id int NOT NULL,
  drug_counseling_free_device_code varchar(10) NOT NULL,
  PRIMARY KEY (drug_counseling_id, drug_counseling_free_device_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE drug_information (
  drug_information_id int NOT NULL,
  querist_name varchar(150) NULL,
  querist_addr varchar(250) NULL,
  querist_tel varchar(50) NULL,
  querist_fax varchar(50) NULL,
  querist_email varchar(100) NULL,
  querist_type varchar(60) NULL,
  querist_media varchar(60) NULL,
  purposes varchar(60) NULL,
  question_date date NULL,
  question_time time NULL,
  querist_urgent varchar(30) NULL,
  question text NULL,
  question_type varchar(60) NULL,
  sex varchar(10) NULL,
  age varchar(20) NULL,
  weight varchar(20) NULL,
  height varchar(20) NULL,
  lbw varchar(20) NULL,
  other_infomation text NULL,
  search_media varchar(60) NULL,
  resource varchar(60) NULL,
  answer text NULL,
  referance text NULL,
  answer_media varchar(60) NULL,
  answer_date date NULL,
  answer_time time NULL,
  answer_usetime time NULL,
  makedocument_usetime time NULL,
  answer_by varchar(150) NULL,
  inspector varchar(150) NULL,
  follow_result text NULL,
  save_date date NULL,
  PRIMARY KEY (drug_information_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE clinic_visit (
  vn varchar(13) NOT NULL,
  clinic char(3) NOT NULL,
  PRIMARY KEY (vn, clinic)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_service_type (
  health_med_service_type_id int NOT NULL,
  health_med_service_type_name varchar(150) NULL,
  PRIMARY KEY (health_med_service_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_treatment_type (
  health_med_treatment_type_id int NOT NULL,
  health_med_treatment_type_name varchar(150) NULL,
  PRIMARY KEY (health_med_treatment_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE health_med_queue (
  health_med_queue_id int NOT NULL,
  hn varchar(9) NULL,
  vn varchar(13) NULL,
  an varchar(9) NULL,
  queue_date date NULL,
  queue_time time NULL,
  depcode char(3) NULL,
  staff varchar(50) NULL,
  service_text varchar(250) NULL,
  health_med_service_id int NULL,
  accept_queue char(1) NULL,
  PRIMARY KEY (health_med_queue_id),
  KEY ix_health_med_queue_accept (accept_queue)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Surveillance export: co-morbidities of the chronic clinics (idcode: the surveillance
-- program's code), the patients' co-morbidities, and the columns the export reads or maps.
-- The mapping columns (surveillance_*, idcode) are also added by the export itself where an
-- older database lacks them; IF NOT EXISTS keeps a column another part adds as well.
CREATE TABLE clinic_cormobidity (
  clinic char(3) NOT NULL,
  cormobidity int NOT NULL,
  name varchar(150) NULL,
  idcode int NULL,
  PRIMARY KEY (clinic, cormobidity)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE clinic_cormobidity_list (
  hn varchar(9) NOT NULL,
  clinic char(3) NOT NULL,
  cormobidity int NOT NULL,
  begin_date date NULL,
  PRIMARY KEY (hn, clinic, cormobidity)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

ALTER TABLE clinic ADD COLUMN IF NOT EXISTS surveillance_chornic_id int NULL;
ALTER TABLE occupation ADD COLUMN IF NOT EXISTS surveillance_occupation_id int NULL;
ALTER TABLE lab_items ADD COLUMN IF NOT EXISTS surveillance_lab varchar(80) NULL;
ALTER TABLE clinicmember ADD COLUMN IF NOT EXISTS regdate date NULL,
  ADD COLUMN IF NOT EXISTS next_app_date date NULL, ADD COLUMN IF NOT EXISTS note varchar(250) NULL;
ALTER TABLE patient ADD COLUMN IF NOT EXISTS firstday date NULL, ADD COLUMN IF NOT EXISTS height double NULL;
ALTER TABLE ovst ADD COLUMN IF NOT EXISTS visit_type char(1) NULL;
ALTER TABLE pttype ADD COLUMN IF NOT EXISTS nhso_code varchar(3) NULL;
-- Report menu and special prints: the full address text of a sub-district and the postal
-- codes (envelopes to health offices); villages, houses and persons with what the family
-- folder survey prints, the families of a house and the code tables of the person grid; the
-- family folder's print settings.
ALTER TABLE thaiaddress ADD COLUMN IF NOT EXISTS full_name varchar(250) NULL;
CREATE TABLE post_location (
  lid varchar(6) NOT NULL,
  chwname varchar(200) NULL,
  ampname varchar(200) NULL,
  tmbname varchar(200) NULL,
  post varchar(5) NULL,
  PRIMARY KEY (lid),
  KEY ix_post_location_chwname (chwname)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
ALTER TABLE village ADD COLUMN IF NOT EXISTS latitude double NULL, ADD COLUMN IF NOT EXISTS longitude double NULL;
ALTER TABLE house ADD COLUMN IF NOT EXISTS house_type_id int NULL, ADD COLUMN IF NOT EXISTS census_id varchar(11) NULL,
  ADD COLUMN IF NOT EXISTS road varchar(150) NULL, ADD COLUMN IF NOT EXISTS latitude double NULL,
  ADD COLUMN IF NOT EXISTS longitude double NULL;
ALTER TABLE person ADD COLUMN IF NOT EXISTS sex char(1) NULL, ADD COLUMN IF NOT EXISTS nationality varchar(3) NULL,
  ADD COLUMN IF NOT EXISTS education varchar(2) NULL, ADD COLUMN IF NOT EXISTS occupation varchar(4) NULL,
  ADD COLUMN IF NOT EXISTS religion varchar(2) NULL, ADD COLUMN IF NOT EXISTS marrystatus char(1) NULL,
  ADD COLUMN IF NOT EXISTS father_person_id int NULL, ADD COLUMN IF NOT EXISTS mother_person_id int NULL,
  ADD COLUMN IF NOT EXISTS sp_person_id int NULL, ADD COLUMN IF NOT EXISTS house_regist_type_id int NULL,
  ADD COLUMN IF NOT EXISTS family_id int NULL, ADD COLUMN IF NOT EXISTS person_house_position_id int NULL;
CREATE TABLE family (
  family_id int NOT NULL,
  house_id int NULL,
  family_no int NULL,
  PRIMARY KEY (family_id),
  KEY ix_family_house_id (house_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE education (
  education varchar(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (education)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE religion (
  religion varchar(2) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (religion)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE house_regist_type (
  house_regist_type_id int NOT NULL,
  house_regist_type_name varchar(150) NULL,
  PRIMARY KEY (house_regist_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE person_house_position (
  person_house_position_id int NOT NULL,
  person_house_position_name varchar(150) NULL,
  PRIMARY KEY (person_house_position_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE pcu_family_folder_print (
  pcu_family_folder_print_id int NOT NULL,
  print_sort int NULL,
  ffgroup varchar(10) NULL,
  report_name varchar(250) NULL,
  forsex varchar(20) NULL,
  fage int NULL,
  tage int NULL,
  printyn int NULL,
  PRIMARY KEY (pcu_family_folder_print_id),
  KEY ix_pcu_family_folder_print_sort (print_sort)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
