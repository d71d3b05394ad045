#[derive(FromRef)]
struct St { pool: &'a Db }
