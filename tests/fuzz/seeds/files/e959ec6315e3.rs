// A field's attribute error is that field's output alone: the other fields
// still get their implementations (`check` would fail to compile otherwise).
use zelk::extract::FromRef;
use zelk_macros::FromRef;

#[derive(Clone)]
struct Pool;

#[derive(FromRef)]
struct AppState {
    pool: Pool,
    #[from_ref(foo)]
    unknown: u8,
    #[from_ref(skip, foo)]
    unknown_after_skip: u16,
    #[from_ref(skip)]
    #[from_ref(skip)]
    skip_twice: u32,
    #[from_ref]
    bare: u64,
    #[from_ref = "skip"]
    name_value: i8,
    #[from_ref(skip,,)]
    double_comma: i16,
    #[from_ref(skip())]
    skip_with_arguments: i32,
    #[from_ref(skip = true)]
    skip_with_value: i64,
    #[from_ref(bad)]
    #[from_ref(worse)]
    only_first_reported: i128,
}

fn check(state: &AppState) -> Pool {
    Pool::from_ref(state)
}

fn main() {
    let _ = check;
}
