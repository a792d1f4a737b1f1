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
