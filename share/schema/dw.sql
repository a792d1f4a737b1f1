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

-- Appointment queue: the hospitals' missed appointments (read by the health stations and the
-- district and provincial offices) and their appointments (read by the appointment web
-- site). One row per appointment of a hospital; names and addresses are masked.
CREATE TABLE not_appointment (
  vn varchar(13) NOT NULL,
  mainhospcode varchar(5) NOT NULL,
  oapp_id int NOT NULL,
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
  PRIMARY KEY (mainhospcode, vn, oapp_id),
  KEY ix_not_appointment_hosp (hospcode, nextdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
CREATE TABLE www_oapp (
  vn varchar(13) NOT NULL,
  mainhospcode varchar(5) NOT NULL,
  oapp_id int NOT NULL,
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
  PRIMARY KEY (mainhospcode, vn, oapp_id),
  KEY ix_www_oapp_cid (cid, nextdate)
) ENGINE=InnoDB DEFAULT CHARSET=tis620;
