-- The DW server's own tables. A DW database holds the hospital tables (hospital.sql) for
-- the hospitals it serves, then these.

-- Who is logged in to the program at which hospital, written at each login while online.
CREATE TABLE kevmini_online_user (
  id int NOT NULL AUTO_INCREMENT,
  hospcode varchar(5) NULL,
  hospname varchar(150) NULL,
  login varchar(50) NULL,
  name varchar(100) NULL,
  online_date date NULL,
  online_time time NULL,
  PRIMARY KEY (id),
  KEY ix_online_user_hosp (hospcode, online_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Report templates the DW server offers to every hospital (the report centre loads them by id).
CREATE TABLE www_reporttemplate (
  id int NOT NULL AUTO_INCREMENT,
  name varchar(250) NULL,
  module varchar(50) NULL,
  template longblob NULL,
  sqltext longtext NULL,
  sqlparam longtext NULL,
  script longtext NULL,
  script_dfm longtext NULL,
  last_update datetime NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Remote data calls: the service's own users
CREATE TABLE web_user (
  user_name varchar(50) NOT NULL,
  user_password varchar(100) NULL,
  PRIMARY KEY (user_name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Online look-ups: the shared lists of the hospitals and units the DW server serves
CREATE TABLE online_status (
  online_status_id int NOT NULL,
  name varchar(100) NULL,
  PRIMARY KEY (online_status_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_opd_allergy (
  id int NOT NULL AUTO_INCREMENT,
  cid varchar(13) NULL,
  mainhospcode varchar(5) NULL,
  agent varchar(150) NULL,
  ptname varchar(150) NULL,
  ptaddress varchar(250) NULL,
  chwpart char(2) NULL,
  amppart char(2) NULL,
  tmbpart char(2) NULL,
  addrpart varchar(50) NULL,
  moopart varchar(3) NULL,
  PRIMARY KEY (id),
  UNIQUE KEY ux_dw_opd_allergy (cid, mainhospcode, agent),
  KEY ix_dw_opd_allergy_area (chwpart, amppart, tmbpart)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE surveillance_patient (
  id int NOT NULL AUTO_INCREMENT,
  cid varchar(13) NULL,
  mainhospcode varchar(5) NULL,
  Chornic int NULL,
  clinic_name varchar(150) NULL,
  ptname varchar(150) NULL,
  DateDiag date NULL,
  ReDate date NULL,
  Diagnosis varchar(250) NULL,
  Remark varchar(250) NULL,
  ptaddress varchar(250) NULL,
  note varchar(250) NULL,
  chwpart char(2) NULL,
  amppart char(2) NULL,
  tmbpart char(2) NULL,
  PRIMARY KEY (id),
  KEY ix_surveillance_patient_area (chwpart, amppart, tmbpart)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE not_appointment (
  vn varchar(13) NOT NULL,
  mainhospcode varchar(5) NOT NULL,
  cid varchar(13) NULL,
  hospname varchar(250) NULL,
  hospcode varchar(5) NULL,
  hn varchar(9) NULL,
  oqueue int NULL,
  ptname varchar(250) NULL,
  ptaddress varchar(250) NULL,
  clinic_name varchar(150) NULL,
  doctor_name varchar(150) NULL,
  vstdate date NULL,
  nextdate date NULL,
  nexttime varchar(10) NULL,
  note varchar(250) NULL,
  depcode char(3) NULL,
  spclty char(2) NULL,
  department varchar(150) NULL,
  visit_count int NULL,
  chwpart char(2) NULL,
  amppart char(2) NULL,
  tmbpart char(2) NULL,
  addrpart varchar(50) NULL,
  moopart varchar(3) NULL,
  hometel varchar(50) NULL,
  informaddr varchar(250) NULL,
  informrelation varchar(50) NULL,
  informname varchar(150) NULL,
  informtel varchar(50) NULL,
  PRIMARY KEY (mainhospcode, vn),
  KEY ix_not_appointment_hosp (hospcode, nextdate),
  KEY ix_not_appointment_area (chwpart, amppart, tmbpart, nextdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_refer_person (
  person_guid varchar(50) NOT NULL,
  hospcode varchar(5) NULL,
  cid varchar(13) NULL,
  pname varchar(25) NULL,
  fname varchar(100) NULL,
  lname varchar(100) NULL,
  birthdate date NULL,
  addrpart varchar(50) NULL,
  moopart varchar(3) NULL,
  tmbpart char(2) NULL,
  amppart char(2) NULL,
  chwpart char(2) NULL,
  drug_allergy varchar(250) NULL,
  pttype char(2) NULL,
  PRIMARY KEY (person_guid)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_refer_person_refer (
  person_refer_id int NOT NULL,
  person_guid varchar(50) NULL,
  cid varchar(13) NULL,
  refer_date date NULL,
  refer_time time NULL,
  refer_from_hospcode varchar(5) NULL,
  refer_to_hospcode varchar(5) NULL,
  person_refer_status_id int NULL,
  refer_staff_name varchar(150) NULL,
  refer_note text NULL,
  person_refer_cause_id int NULL,
  person_refer_point_id int NULL,
  person_refer_type_id int NULL,
  pttype char(2) NULL,
  refer_doctor_name varchar(150) NULL,
  PRIMARY KEY (person_refer_id),
  KEY ix_dw_refer_person_refer_guid (person_guid),
  KEY ix_dw_refer_person_refer_from (refer_from_hospcode, refer_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_refer_person_refer_cause (
  person_refer_cause_id int NOT NULL,
  person_refer_cause_name varchar(150) NULL,
  PRIMARY KEY (person_refer_cause_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_refer_person_refer_point (
  person_refer_point_id int NOT NULL,
  person_refer_point_name varchar(150) NULL,
  PRIMARY KEY (person_refer_point_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_refer_person_refer_type (
  person_refer_type_id int NOT NULL,
  person_refer_type_name varchar(150) NULL,
  PRIMARY KEY (person_refer_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE dw_refer_person_refer_status (
  person_refer_status_id int NOT NULL,
  person_refer_status_name varchar(150) NULL,
  PRIMARY KEY (person_refer_status_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE www_doctor (
  doctor_id int NOT NULL,
  hospcode varchar(5) NULL,
  code varchar(7) NULL,
  name varchar(150) NULL,
  active char(1) NULL,
  licenseno varchar(20) NULL,
  department varchar(100) NULL,
  jobposition varchar(100) NULL,
  position_id int NULL,
  spclty varchar(10) NULL,
  clinic varchar(10) NULL,
  doctor_department_id int NULL,
  PRIMARY KEY (doctor_id),
  UNIQUE KEY ux_www_doctor_code (hospcode, code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE www_user (
  user_id int NOT NULL,
  name varchar(100) NULL,
  surname varchar(100) NULL,
  tel varchar(50) NULL,
  mobile varchar(50) NULL,
  email varchar(100) NULL,
  address varchar(250) NULL,
  PRIMARY KEY (user_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE www_oapp_status (
  status_code int NOT NULL,
  name varchar(100) NULL,
  PRIMARY KEY (status_code)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE www_oapp_request (
  req_id int NOT NULL,
  hospcode varchar(5) NULL,
  doctor_id int NULL,
  user_id int NULL,
  from_date date NULL,
  from_time time NULL,
  to_date date NULL,
  to_time time NULL,
  comment text NULL,
  req_date date NULL,
  status_code int NULL,
  PRIMARY KEY (req_id),
  KEY ix_www_oapp_request_hosp (hospcode, from_date)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Script centre: the scripts hospitals share; keys from the DW counter "script_center_id".
CREATE TABLE www_scriptcenter (
  id int NOT NULL,
  name varchar(250) NULL,
  pas longblob NULL,
  dfm longblob NULL,
  staff varchar(35) NULL,
  hcode varchar(5) NULL,
  version int NULL,
  create_date datetime NULL,
  download_count int NULL,
  comment text NULL,
  approve char(1) NULL,
  use_parameter char(1) NULL,
  module varchar(50) NULL,
  last_update datetime NULL,
  report_version double NULL,
  private_report char(1) NULL,
  encrypt_template longblob NULL,
  no_override char(1) NULL,
  PRIMARY KEY (id),
  KEY ix_scriptcenter_name (name),
  KEY ix_scriptcenter_hcode (hcode)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE www_oapp (
  vn varchar(13) NOT NULL,
  mainhospcode varchar(5) NOT NULL,
  cid varchar(13) NULL,
  hospname varchar(250) NULL,
  hospcode varchar(5) NULL,
  hn varchar(9) NULL,
  oqueue int NULL,
  ptname varchar(250) NULL,
  ptaddress varchar(250) NULL,
  clinic_name varchar(150) NULL,
  doctor_name varchar(150) NULL,
  vstdate date NULL,
  nextdate date NULL,
  nexttime varchar(10) NULL,
  note varchar(250) NULL,
  depcode char(3) NULL,
  spclty char(2) NULL,
  department varchar(150) NULL,
  visit_count int NULL,
  chwpart char(2) NULL,
  amppart char(2) NULL,
  tmbpart char(2) NULL,
  addrpart varchar(50) NULL,
  moopart varchar(3) NULL,
  hometel varchar(50) NULL,
  informaddr varchar(250) NULL,
  informrelation varchar(50) NULL,
  informname varchar(150) NULL,
  informtel varchar(50) NULL,
  PRIMARY KEY (mainhospcode, vn),
  KEY ix_www_oapp_cid (cid, nextdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Report templates sent from the hospitals' report menus to the central store.
CREATE TABLE pcu_report (
  pcu_report_id int NOT NULL,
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
  PRIMARY KEY (pcu_report_id),
  UNIQUE KEY ux_pcu_report_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

-- Report centre: what a shared template carries besides its layout and texts, the requests
-- to run it ("report_mail_id", counter "report_mail_id") and the results sent back
-- ("report_preview_id", counter "report_preview_id"). Template keys come from the counter
-- "www_reporttemplate_id".
ALTER TABLE www_reporttemplate
  ADD COLUMN db varchar(10) NULL,
  ADD COLUMN version int NULL,
  ADD COLUMN create_date datetime NULL,
  ADD COLUMN hcode varchar(5) NULL,
  ADD COLUMN staff varchar(25) NULL,
  ADD COLUMN comment text NULL,
  ADD COLUMN download_count int NULL,
  ADD COLUMN approve char(1) NULL,
  ADD COLUMN ignore_presetvalue char(1) NULL,
  ADD KEY ix_www_reporttemplate_name (name),
  ADD KEY ix_www_reporttemplate_hcode (hcode);

CREATE TABLE www_report_mail (
  report_mail_id int NOT NULL,
  report_id int NULL,
  sender_login varchar(25) NULL,
  sender_hospcode varchar(5) NULL,
  sender_datetime datetime NULL,
  receive_hospcode varchar(5) NULL,
  receive_login varchar(25) NULL,
  receive_datetime datetime NULL,
  assign_to varchar(150) NULL,
  assign_tel varchar(50) NULL,
  remark text NULL,
  PRIMARY KEY (report_mail_id),
  KEY ix_www_report_mail_report (report_id, sender_hospcode),
  KEY ix_www_report_mail_receive (receive_hospcode, sender_datetime),
  KEY ix_www_report_mail_sender (sender_hospcode, sender_datetime)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;

CREATE TABLE www_report_preview (
  report_preview_id int NOT NULL,
  report_mail_id int NULL,
  report_id int NULL,
  preview_pdf longblob NULL,
  preview_xls longblob NULL,
  preview_jpg longblob NULL,
  PRIMARY KEY (report_preview_id),
  UNIQUE KEY ux_www_report_preview_mail (report_mail_id),
  KEY ix_www_report_preview_report (report_id)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
