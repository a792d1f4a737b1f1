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
