-- The demo hospital database: the tables of the hospital system that Ravelle reads and
-- writes, in the shape the hospital system gives them (MySQL, tis620 text).
CREATE TABLE opduser (
  loginname varchar(50) NOT NULL PRIMARY KEY,
  password varchar(250) NULL,
  name varchar(100) NULL,
  groupname varchar(50) NULL,
  accessright text NULL,
  doctorcode varchar(10) NULL,
  department varchar(50) NULL,
  picture longblob NULL
) ENGINE=InnoDB;
CREATE TABLE opdgroup (
  groupname varchar(50) NOT NULL PRIMARY KEY,
  accessright text NULL
) ENGINE=InnoDB;
CREATE TABLE accessoperation (
  accessname varchar(150) NOT NULL PRIMARY KEY,
  accesstitle varchar(250) NULL
) ENGINE=InnoDB;
CREATE TABLE opdconfig (
  hospitalcode varchar(5) NOT NULL PRIMARY KEY,
  hospitalname varchar(150) NULL,
  income_drug varchar(250) NULL,
  income_nondrug varchar(250) NULL
) ENGINE=InnoDB;
CREATE TABLE hospcode (
  hospcode varchar(5) NOT NULL PRIMARY KEY,
  hosptype varchar(100) NULL,
  name varchar(200) NULL,
  chwpart char(2) NULL,
  amppart char(2) NULL,
  tmbpart char(2) NULL,
  KEY ix_hospcode_addr (chwpart, amppart, tmbpart)
) ENGINE=InnoDB;
CREATE TABLE sys_var (
  sys_name varchar(150) NOT NULL PRIMARY KEY,
  sys_value text NULL
) ENGINE=InnoDB;
CREATE TABLE serial (
  name varchar(150) NOT NULL PRIMARY KEY,
  serial_no int NULL
) ENGINE=InnoDB;
CREATE TABLE patch (
  filename varchar(100) NOT NULL PRIMARY KEY,
  version varchar(50) NULL,
  url varchar(250) NULL
) ENGINE=InnoDB;
CREATE TABLE clinic (
  clinic char(3) NOT NULL PRIMARY KEY,
  name varchar(150) NULL
) ENGINE=InnoDB;
CREATE TABLE doctor (
  code varchar(7) NOT NULL PRIMARY KEY,
  name varchar(150) NULL,
  licenseno varchar(20) NULL
) ENGINE=InnoDB;
CREATE TABLE znbdepartment (
  depcode char(3) NOT NULL PRIMARY KEY,
  department varchar(150) NULL
) ENGINE=InnoDB;
CREATE TABLE thaiaddress (
  chwpart char(2) NOT NULL,
  amppart char(2) NOT NULL,
  tmbpart char(2) NOT NULL,
  codetype char(1) NOT NULL,
  name varchar(150) NULL,
  PRIMARY KEY (chwpart, amppart, tmbpart, codetype)
) ENGINE=InnoDB;
CREATE TABLE patient (
  hn varchar(9) NOT NULL PRIMARY KEY,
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
  KEY ix_patient_cid (cid),
  KEY ix_patient_name (fname, lname)
) ENGINE=InnoDB;
CREATE TABLE ovst (
  vn varchar(13) NOT NULL PRIMARY KEY,
  hn varchar(9) NULL,
  vstdate date NULL,
  vsttime time NULL,
  oqueue int NULL,
  doctor varchar(7) NULL,
  main_dep char(3) NULL,
  spclty char(2) NULL,
  KEY ix_ovst_hn (hn),
  KEY ix_ovst_vstdate (vstdate)
) ENGINE=InnoDB;
CREATE TABLE oapp (
  oapp_id int NOT NULL PRIMARY KEY,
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
  KEY ix_oapp_nextdate (nextdate),
  KEY ix_oapp_hn (hn)
) ENGINE=InnoDB;
CREATE TABLE ward (
  ward char(2) NOT NULL PRIMARY KEY,
  name varchar(150) NULL
) ENGINE=InnoDB;
CREATE TABLE ipt (
  an varchar(9) NOT NULL PRIMARY KEY,
  hn varchar(9) NULL,
  vn varchar(13) NULL,
  regdate date NULL,
  dchdate date NULL,
  dchstts char(2) NULL,
  ward char(2) NULL,
  KEY ix_ipt_hn (hn)
) ENGINE=InnoDB;
CREATE TABLE icd101 (
  code varchar(7) NOT NULL PRIMARY KEY,
  name varchar(250) NULL,
  tname varchar(250) NULL
) ENGINE=InnoDB;
CREATE TABLE tempreport (
  reportname varchar(50) NOT NULL,
  id varchar(100) NOT NULL,
  num int NOT NULL,
  num2 double NULL,
  name varchar(250) NULL, name1 varchar(250) NULL, name2 varchar(250) NULL, name3 varchar(250) NULL,
  name4 varchar(250) NULL, name5 varchar(250) NULL, name6 varchar(250) NULL, name7 varchar(250) NULL,
  date1 date NULL, date2 date NULL, date3 time NULL,
  PRIMARY KEY (reportname, id, num)
) ENGINE=InnoDB;
CREATE TABLE vn_lock (
  vn varchar(13) NOT NULL PRIMARY KEY,
  lock_date_time datetime NULL,
  lock_computer varchar(100) NULL
) ENGINE=InnoDB;
CREATE TABLE offline_track (
  offline_track_id int NOT NULL PRIMARY KEY,
  table_name varchar(100) NULL,
  track_datetime datetime NULL,
  sync_ok char(1) NULL,
  modify_type varchar(10) NULL,
  key_field varchar(150) NULL,
  key_value varchar(150) NULL
) ENGINE=InnoDB;
CREATE TABLE pcu_dw_track (
  pcu_dw_track_id int NOT NULL PRIMARY KEY,
  table_name varchar(100) NULL,
  modify_type varchar(10) NULL,
  key_field varchar(150) NULL,
  key_value varchar(150) NULL,
  kev_guid varchar(50) NULL
) ENGINE=InnoDB;
